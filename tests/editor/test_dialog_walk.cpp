// Every control file of the fixtures and examples, every dialog of the
// General and Patterns sections opened for every pattern and closed with
// OK: the file saved afterwards is the file saved before. Cancel after edits
// changes nothing either.
#include "dialogs_support.h"
#include "editor/scrivel_general.h"
#include "editor/scrivel_patterns.h"
#include "editor/scrivel_phases.h"
#include "crystlib/ftext.h"
#include "engine/afpd_par.h"
#include "engine/zv_pcr.h"

namespace {

using namespace dialogs_test;
namespace sg = scrivel::scrivel_general;
namespace sp = scrivel::scrivel_patterns;

struct Walk : Dialogs {};

// The script of the Patterns dialog: each pattern's five dialogs closed
// with `close`, then Next, and at the end the dialog's own button.
std::vector<std::string> patterns_script(const std::string& close, const std::string& last) {
  std::vector<std::string> s;
  for (int p = 1; p <= tp::N_PATT; ++p) {
    for (int b : {1022, 1133, 1134, 1039, 1129}) {
      if (b == 1133 && tp::ICRYG != 0) continue;
      s.push_back("button " + std::to_string(b));
      s.push_back(close);
    }
    if (p < tp::N_PATT) s.push_back("button 1140");
  }
  s.push_back(last);
  return s;
}

TEST_F(Walk, EveryDialogOpenedAndClosedWithOkKeepsTheFile) {
  const int read = walk_corpus([](const fs::path& src) {
    if (tp::ICRYG == 2) script::add_answers({"ok"});  // the message of a Monte Carlo job
    if (tp::ICRYG == 3) script::add_answers({"button 1040", "ok"});
    script::add_answers({"ok"});
    sg::info_general();
    script::add_answers(patterns_script("ok", "ok"));
    sp::info_patterns();
    for (const auto& l : script::log())
      if (l.find("message_box") != std::string::npos) {
        EXPECT_NE(l.find("Option not available in Scrivel"), std::string::npos) << src << ": " << l;
      }
    return true;
  });
  EXPECT_GE(read, 30);
}

TEST_F(Walk, EditsEndedWithCancelKeepTheFile) {
  const int read = walk_corpus([](const fs::path&) {
    if (tp::ICRYG == 2) script::add_answers({"ok"});
    script::add_answers({"answer 103 1023 another title", "answer 103 1002 1", "answer 103 1038 1"});
    script::add_answers({"answer 103 1003 1", "button 1040", "answer 146 1221 9.5", "answer 146 1219 1", "cancel"});
    script::add_answers({"cancel"});
    sg::info_general();
    std::vector<std::string> s;
    for (int p = 1; p <= tp::N_PATT; ++p) {
      s.insert(s.end(), {"button 1022", "answer 304 1099 other.xy", "answer 303 1157 1", "answer 109 1165 1.25",
                         "answer 109 1107 Gaussian", "cancel"});
      if (tp::ICRYG == 0) s.insert(s.end(), {"button 1133", "answer 118 1176 1", "answer 118 1180 9.5", "cancel"});
      s.insert(s.end(), {"button 1134", "answer 119 1181 3", "cancel"});
      s.insert(s.end(), {"button 1039", "answer 121 1295 1", "answer 121 1185 x.irf", "answer 301 1292 1", "cancel"});
      s.insert(s.end(), {"button 1129", "answer 122 1189 1", "answer 122 1186 2", "cancel"});
      if (p < tp::N_PATT) s.push_back("button 1140");
    }
    s.push_back("cancel");
    script::add_answers(s);
    sp::info_patterns();
    return true;
  });
  EXPECT_GE(read, 30);
}

}  // namespace

namespace {

using namespace dialogs_test;
namespace sph = scrivel::scrivel_phases;

struct PhasesWalk : Dialogs {};

// Every phase of every control file: the Phases dialog's two dialogs
// opened and closed with OK, then Next; the file saved afterwards is the
// file saved before.
TEST_F(PhasesWalk, EveryPhaseDialogOpenedAndClosedWithOkKeepsTheFile) {
  int phases = 0;
  const int read = walk_corpus([&phases](const fs::path& src) {
    // One phase and one pattern: the dialog makes the phase contribute.
    const int nph = engine::read_pcr_mod::detail::nph_file;  // the phases the file holds
    const bool forced = nph == 1 && tp::N_PATT == 1 && tp::JCONTR(1, 1) == 0;
    std::vector<std::string> s;
    for (int ph = 1; ph <= nph; ++ph) {
      s.insert(s.end(), {"button 1232", "ok"});
      // A phase without a symbol: OK is refused with a message naming it.
      if (tp::ISYM(ph) == 0 && crystlib::trim(tp::SYMB(ph)).empty()) s.insert(s.end(), {"ok", "cancel"});
      if (tp::N_PATT > 0) s.insert(s.end(), {"button 1283", "ok"});
      if (ph < nph) s.push_back("button 1140");
      ++phases;
    }
    s.push_back("ok");
    script::add_answers(s);
    sph::info_phases();
    for (const auto& l : script::log())
      if (l.find("message_box") != std::string::npos && l.find("cannot be interpreted") == std::string::npos)
        ADD_FAILURE() << src << ": " << l;
    return !forced;
  });
  EXPECT_GE(read, 30);
  EXPECT_GE(phases, 40);
}

}  // namespace

// ---- The output options, the propagation vectors and the magnetic atom dialogs ----
#include "editor/scrivel_outputs.h"
#include "editor/scrivel_refine.h"
#include "editor/scrivel_refine_magnetic.h"

namespace {

using namespace dialogs_test;

struct MagneticWalk : Dialogs {};

// Every control file: the output dialog, and for every phase its
// propagation vectors and (for the magnetic and modulated kinds) its atoms,
// each closed with OK unchanged; the file saved afterwards is the file saved
// before, and no dialog refused its own contents.
TEST_F(MagneticWalk, OutputVectorsAndMagneticAtomsOkUnchangedKeepTheFile) {
  namespace sr = scrivel::scrivel_refinement;
  int atoms = 0, vectors = 0;
  const int read = walk_corpus([&](const fs::path& src) {
    script::add_answers({"ok"});
    scrivel::scrivel_output::info_output();
    for (int j = 1; j <= tp::NPHASE; ++j) {
      script::add_answers({"ok"});
      sr::dialog_refpha_propag(j);
      vectors += tp::NVK(j) > 0;
      const int jbt = std::abs(tp::JBT(j));
      if (jbt == 1 || jbt == 5 || jbt == 10 || jbt == 15) {
        script::add_answers({"ok"});
        sr::dialog_refpha_atoms(j);
        ++atoms;
      }
    }
    EXPECT_FALSE(logged("Error Message")) << src;
    return true;
  });
  EXPECT_GE(read, 30);
  EXPECT_GE(atoms, 10);
  EXPECT_GE(vectors, 5);
}

}  // namespace
