// Every section button of the editor's main window and every page button of
// the Refinement dialog opens a dialog of its own, for every control file of
// the corpus: pushed through the windows' own loops, each push is followed
// by a dialog shown, and none answers with a placeholder message.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "dialogs_support.h"
#include "editor/rc/scrivel_rc.h"
#include "editor/rc/scrivel_rc_refine.h"
#include "editor/scrivel_main.h"
#include "editor/scrivel_refine.h"
#include "engine/afpd_par.h"
#include "engine/zv_codes.h"

namespace {

using namespace dialogs_test;
namespace tc = engine::tessival_codes;
namespace sr = scrivel::scrivel_refinement;
using namespace scrivel::rc;

struct EveryButton : Dialogs {};

// The pushes of the log whose button is one of those given, each with
// whether a dialog was shown before the next push.
struct push_seen {
  std::string line;
  bool dialog = false;
};
std::vector<push_seen> pushes_of(const std::vector<int>& buttons) {
  std::vector<push_seen> out;
  bool open = false;
  for (const std::string& l : script::log()) {
    if (l.rfind("push ", 0) == 0) {
      open = false;
      for (int b : buttons)
        if (l.size() > std::to_string(b).size() &&
            l.compare(l.size() - std::to_string(b).size() - 1, std::string::npos, " " + std::to_string(b)) == 0) {
          out.push_back({l, false});
          open = true;
        }
    } else if (open && l.rfind("dialog ", 0) == 0 && l.find(" shown mode ") != std::string::npos) {
      out.back().dialog = true;
      open = false;
    }
  }
  return out;
}

bool placeholder_shown() { return logged("under construction"); }

TEST_F(EveryButton, SectionAndPageButtonsOpenTheirDialogs) {
  const std::vector<int> sections = {IDB_GeneralInfo,     IDB_PatternsInfo,   IDB_PhasesInfo, IDB_RefinementInfo,
                                     IDB_ConstraintsInfo, IDB_RestraintsInfo, IDB_OutputInfo};
  const std::vector<int> pattern_buttons = {IDB_Background, IDB_Instrumental, IDB_MicroAbs};
  const std::vector<int> phase_buttons = {IDB_Profile, IDB_Atoms,  IDB_PropVectors,
                                          IDB_Further, IDB_HKLShifts, IDB_MicroStructure};
  int files = 0, page_pushes = 0;
  for (const fs::path& src : corpus()) {
    if (!open_copy(src)) continue;
    // A Monte Carlo or simulated-annealing job answers the General dialog
    // with a message first (and greys the pattern buttons): the walk takes
    // the plain jobs.
    if (tp::ICRYG != 0) {
      si::close_pcrfile();
      continue;
    }
    ++files;
    SCOPED_TRACE(src.string());
    // The main window's seven section buttons, each dialog cancelled.
    si::main_window();
    script::clear_log();
    std::vector<std::string> s;
    // Without a refined parameter the constraints dialog has nothing to
    // list and says so instead.
    saved_text();  // numbers the codes as a save does
    const bool refined = tc::Maximum_Lcode > 0;
    for (int b : sections) {
      const bool told = b == IDB_ConstraintsInfo && !refined;
      s.insert(s.end(), {"button " + std::to_string(b), told ? "ok" : "cancel"});
    }
    s.push_back("quit");
    script::add_answers(s);
    si::main_loop();
    EXPECT_EQ(script::answers_left(), 0u);
    std::vector<push_seen> seen = pushes_of(sections);
    EXPECT_EQ(seen.size(), sections.size());
    for (const push_seen& p : seen)
      EXPECT_TRUE(p.dialog || (!refined && p.line.find(std::to_string(IDB_ConstraintsInfo)) != std::string::npos))
          << p.line;
    if (!refined) { EXPECT_TRUE(logged("Nor refinable parameters were found!")); }
    EXPECT_FALSE(placeholder_shown());

    // The Refinement dialog once, to learn which page buttons are enabled.
    script::add_answers({"cancel"});
    sr::info_refinement();
    auto enabled = [](int page, int button) { return shown(page, button).state == 1; };
    s.clear();
    for (int i = 1; i <= std::min(tp::N_PATT, 7); ++i) {
      s.push_back("tab 104 " + std::to_string(IDT_Patterns) + " " + std::to_string(sr::pattern_pages[i - 1]));
      for (int b : pattern_buttons)
        if (enabled(sr::pattern_pages[i - 1], b)) s.insert(s.end(), {"button " + std::to_string(b), "cancel"});
    }
    for (int j = 1; j <= std::min(tp::NPHASE, 16); ++j) {
      const int page = sr::phase_pages[j - 1];
      s.push_back("tab 104 " + std::to_string(IDT_Phases) + " " + std::to_string(page));
      for (int b : phase_buttons) {
        if (!enabled(page, b)) continue;
        // Phase types without atoms of their own open nothing (by design).
        const int jbt = std::abs(tp::JBT(j));
        if (b == IDB_Atoms && !(jbt == 0 || jbt == 1 || jbt == 2 || jbt == 4 || jbt == 5 || jbt == 10 || jbt == 15))
          continue;
        s.insert(s.end(), {"button " + std::to_string(b), "cancel"});
      }
    }
    s.push_back("cancel");
    script::clear_log();
    script::add_answers(s);
    sr::info_refinement();
    EXPECT_EQ(script::answers_left(), 0u);
    std::vector<int> all = pattern_buttons;
    all.insert(all.end(), phase_buttons.begin(), phase_buttons.end());
    seen = pushes_of(all);
    page_pushes += static_cast<int>(seen.size());
    for (const push_seen& p : seen) EXPECT_TRUE(p.dialog) << p.line;
    EXPECT_FALSE(placeholder_shown());
    script::clear_log();
    si::close_pcrfile();
  }
  EXPECT_GE(files, 40);
  EXPECT_GE(page_pushes, 500);
}

}  // namespace
