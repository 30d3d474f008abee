#include "editor/scrivel_files.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>

#include "crystlib/fortran_format.h"
#include "crystlib/ftext.h"
#include "crystlib/otl_file_checks.h"
#include "crystlib/program_stop.h"
#include "crystlib/otl_string_util_findfmt.h"
#include "crystlib/otl_string_util_text.h"
#include "crystlib/units.h"
#include "editor/scrivel_codewords.h"
#include "editor/scrivel_dialog_aids.h"
#include "editor/scrivel_par_win.h"
#include "engine/afpd_par.h"
#include "engine/dfinou.h"
#include "engine/zv_codes.h"
#include "engine/zv_init.h"
#include "engine/zv_pcr.h"
#include "platform/os/os.h"
#include "platform/winteracter/winteracter.h"

namespace scrivel::scrivel_initialize {

namespace tp = engine::tessival_params;
namespace ti = engine::tessival_inout;
namespace tc = engine::tessival_codes;
namespace su = crystlib::string_utilities;
namespace pw = scrivel::scrivel_par_win;
namespace fs = std::filesystem;
using namespace winteracter;

constexpr auto* error_box = &scrivel::dialog_aids::error_message;

namespace {

// Whether the codes of the model (whole codewords) use every number from 1 to
// the number of refined parameters and no higher one.
bool numbers_compact() {
  namespace cw = scrivel::scrivel_codewords;
  std::vector<bool> used(static_cast<std::size_t>(std::max(tp::MAXS, 0)) + 1, false);
  bool beyond = false;
  for (cw::group g : {cw::group::glb, cw::group::xl, cw::group::par, cw::group::nvk})
    cw::walk_group(g, [&](float& c, int, int, int) {
      const int n = tc::code_number(c);
      if (n > tp::MAXS) beyond = true;
      else if (n >= 1) used[static_cast<std::size_t>(n)] = true;
    });
  return !beyond && std::count(used.begin() + 1, used.end(), true) == tp::MAXS;
}

// The write sequence's text of the file as last read or written.
std::vector<std::string> last_text;

const char* const pcr_title = "Tessival Files (PCR)";
const char* const pcr_filter = "Tessival Input File|*.pcr|";

void call(void (*f)()) {
  if (f) f();
}
void call(void (*f)(bool), bool on) {
  if (f) f(on);
}


file_info info_of(const std::string& file) {
  file_info f;
  std::error_code ec;
  const auto size = fs::file_size(file, ec);
  platform::os::file_times t;
  if (ec || !platform::os::get_file_times(file, t)) return f;
  f.size = static_cast<std::int64_t>(size);
  f.time = t.last_write;
  return f;
}

// The last control file of a code found with its extension in other
// capitals than ".pcr", so that the check after every window message does
// not search the folder again.
struct found_control {
  std::string code, file;
};
found_control last_found;

bool regular_file(const std::string& name) {
  std::error_code ec;
  return fs::is_regular_file(crystlib::units::native_path(name), ec);
}

// The control file of the job, as the engine finds it when it runs the job
// by its code: the code with ".pcr", else the file of the code whose
// extension is ".pcr" in other capitals (next.PCR); the code with ".pcr"
// when neither stands.
std::string pcr_file() {
  const std::string code = crystlib::trim(ti::FILENAM), name = code + ".pcr";
  if (regular_file(name)) return name;
  if (last_found.code == code && regular_file(last_found.file)) return last_found.file;
  const std::string found = ti::existing_file(name);
  if (found.empty()) return name;
  last_found = {code, found};
  return found;
}

// The format-error lines the reader left, one a line, at most 800 characters.
std::string format_errors() {
  std::string text;
  for (int i = 1; i <= su::Mess_FindFMT.nlines; ++i) {
    if (i > 1) text += '\r';
    text += crystlib::trim(su::Mess_FindFMT.txt(i));
  }
  if (text.size() > 800) text.resize(800);
  return text;
}

// No model: what Close leaves.
void drop_model() {
  ti::FILENAM.clear();
  ti::FILEDAT(1).clear();
  tp::N_PATT = 0;
  tp::NPHASE = 0;
  tp::NXT = 1;
  tp::Automatic = true;
  read_automatic.reset();
  read_compact = false;
  model_loaded = false;
  last_text.clear();
  call(hooks.active_buttonoptions, false);
  call(hooks.active_menuoptions, false);
  call(hooks.writeinfo_statusbar);
  call(hooks.default_picture);
}

// The engine's console messages are not the editor's: the reader asks for
// no data-file name (the code is taken) and its notes go nowhere; a fatal
// stop still throws and is shown in an error box.
void quiet_engine() {
  ti::messages.read_cons = [](std::string&) { return false; };
  ti::messages.mess_cons = [](std::string_view) {};
  ti::messages.message_cons = [](std::string_view, int, float, int) {};
}

// What the comment lines of a control file the engine rewrote record and
// the writer writes again, taken back into the model: the data file of the
// run ("! Files => DAT-file: ...", else the file's own code, the name the
// editor runs the engine with) and every phase's R_Bragg of the last run.
// The reader skips comments, so without this a save would change them.
void keep_run_comments(const std::string& file) {
  if (tp::S_format && tp::N_PATT == 1) {
    const std::string code = crystlib::trim(ti::FILENAM);
    const auto sep = code.find_last_of("/\\");
    ti::FILEDAT(1) = sep == std::string::npos ? code : code.substr(sep + 1);
  }
  std::vector<std::string> lines;
  {
    std::ifstream in(crystlib::units::native_path(file), std::ios::binary);
    for (std::string l; std::getline(in, l);) {
      if (!l.empty() && l.back() == '\r') l.pop_back();
      lines.push_back(std::move(l));
    }
  }
  const std::string files = "! Files => DAT-file: ", bragg = "  ==> Current R_Bragg for Pattern#";
  // The header's comments stand between the title and the first line of data.
  bool header = true;
  for (std::size_t k = 1; k < lines.size(); ++k) {
    const std::string& l = lines[k];
    if (header && l.rfind(files, 0) == 0 && tp::S_format && tp::N_PATT == 1) {
      const auto end = l.find(",  PCR-file: ", files.size());
      if (end != std::string::npos) ti::FILEDAT(1) = l.substr(files.size(), end - files.size());
    }
    if (l.empty() || l[0] != '!') header = false;
    const auto at = l.find(bragg);
    if (l.rfind("!  Data for PHASE number:", 0) != 0 || at == std::string::npos) continue;
    int phase = 0, pattern = 0;
    float r = 0.0f;
    const auto from = at + bragg.size(), colon = l.find(':', from);
    namespace ff = crystlib::fortran_format;
    if (colon == std::string::npos || ff::read(l.substr(25, at - 25), "*", {phase}).iostat != 0 ||
        ff::read(l.substr(from, colon - from), "*", {pattern}).iostat != 0 ||
        ff::read(l.substr(colon + 1), "*", {r}).iostat != 0)
      continue;
    // A value that is no finite number (a comment edited by hand) is not
    // taken: the writer refuses a control file holding one, and the comment
    // would then stop the save of the whole model.
    if (!std::isfinite(r)) continue;
    if (phase >= 1 && phase <= tp::NPHASE && phase <= tp::R_braggs.size(1) && pattern >= 1 && pattern <= tp::N_PATT &&
        pattern <= tp::R_braggs.size(2))
      tp::R_braggs(phase, pattern) = r;
  }
}

// Reads the control file into the model; an error box and false when the
// reader refuses it or the engine stops.
bool read_model() {
  quiet_engine();
  try {
    if (!tp::arrays_allocated) {
      tp::read_dimensions();
      tp::allocate_arrays();
    }
    engine::tessival_init::init_val();
    ti::file_error = false;
    ti::file_error_mess.clear();
    su::iErr_fmt = 0;
    ti::openfile(1, 1, 1);
    if (!ti::file_error) {
      ti::FILEDAT(1).clear();
      engine::read_pcr_mod::read_pcr();
    }
  } catch (const crystlib::program_stop& stop) {
    crystlib::units::close_unit(1);
    error_box(stop.what());
    return false;
  }
  crystlib::units::close_unit(1);
  if (ti::file_error) {
    error_box(ti::file_error_mess);
    return false;
  }
  if (su::iErr_fmt != 0) {
    error_box(format_errors());
    return false;
  }
  if (tp::N_PATT > max_patterns) {
    error_box("The editor has pages for " + std::to_string(max_patterns) + " patterns: this file has " +
              std::to_string(tp::N_PATT));
    return false;
  }
  for (int i = 1; i <= tp::N_PATT; ++i)
    if (tp::ISBAC(i) == -1) tp::NBCKGD(i) = -tp::NBCKGD(i);
  try {
    tc::mod_codes();
    tc::restore_codes();
  } catch (const crystlib::program_stop& stop) {
    error_box(stop.what());
    return false;
  }
  keep_run_comments(pcr_file());
  read_automatic = tp::Automatic;
  read_compact = numbers_compact();
  tp::Automatic = true;
  model_loaded = true;
  std::string why;
  if (!write_sequence_text(last_text, why)) last_text.clear();
  return true;
}

// The code of a control file chosen in a save dialog: the name without its
// ".pcr" (in any case); a name whose own extension is another one keeps it,
// and the file is that name with ".pcr" (job.v2 writes job.v2.pcr: cut at
// its last full stop, the file written was job.pcr, another job's control
// file, replaced without a question).
std::string saved_code_of(const std::string& chosen) {
  const std::string code = code_of(chosen), t = crystlib::trim(chosen);
  if (code.size() == t.size()) return code;
  return crystlib::string_utilities::l_case(t.substr(code.size())) == ".pcr" ? code : t;
}

bool choose_save_name(std::string& chosen) {
  chosen = crystlib::trim(pw::var_lastdir).empty() ? std::string() : crystlib::trim(pw::var_lastdir) + pw::var_sep;
  return wselectfile(pcr_filter, chosen, pcr_title, true);
}

// The code and the control file a name chosen in a save dialog writes. A
// name whose extension is ".pcr" in other capitals (next.PCR) is the file
// written, as typed, where the engine, which runs the job by its code, will
// read it: where another control file of the code stands (next.pcr, which
// the engine takes first, or next.Pcr) an error box says so and nothing is
// written (the file made was next.pcr, which replaced that other file, or
// stood beside the one chosen).
//
// The file dialog asked about the name typed; where ".pcr" goes after it
// (job typed, job.pcr written) a control file that stands under the name
// written is not replaced without a question: No writes nothing, and the
// model stays as it is (job.pcr, another job, was replaced in silence).
bool saved_file_of(const std::string& chosen, std::string& code, std::string& file) {
  code = saved_code_of(chosen);
  file = code + ".pcr";
  const std::string t = crystlib::trim(chosen), ext = t.substr(std::min(code.size(), t.size()));
  if (ext == ".pcr" || crystlib::string_utilities::l_case(ext) != ".pcr") {
    if (file == t || !regular_file(file)) return true;
    return scrivel::dialog_aids::question_message("The file " + file + " already exists.\r\nDo you want to replace it?",
                                                  pcr_title);
  }
  file = t;
  const std::string found = ti::existing_file(code + ".pcr");
  if (found.empty() || (regular_file(file) && crystlib::units::same_file(found, file))) return true;
  error_box("The control file " + found + " stands beside the name chosen, " + file +
            ": the engine runs the job by its code and would read " + found +
            ". Nothing is written: choose another name, or that file");
  return false;
}

}  // namespace

std::string code_of(const std::string& file) {
  const std::string t = crystlib::trim(file);
  const auto dot = t.rfind('.');
  const auto sep = t.rfind('/');
  if (dot == std::string::npos || (sep != std::string::npos && dot < sep)) return t;
  return t.substr(0, dot);
}

std::string folder_of(const std::string& file) {
  const auto sep = file.rfind('/');
  return sep == std::string::npos ? std::string() : file.substr(0, sep);
}

bool write_sequence_text(std::vector<std::string>& lines, std::string& why) {
  lines.clear();
  why.clear();
  // The editor writes the text itself to the file it names, so the job's
  // end-of-run choice (Pcr: rewrite the control file, write the ".new" file
  // or neither) is written as the user left it.
  for (int i = 1; i <= tp::N_PATT; ++i)
    if (tp::ISBAC(i) == -1) tp::NBCKGD(i) = -tp::NBCKGD(i);
  for (int i = 1; i <= tp::NPHASE; ++i)
    if (tp::GENK(i) == "Y") tp::NVK(i) /= 2;
  // A job read from a file is written with the file's own Aut flag and as
  // the engine treats it: without automatic numbering the symmetry step adds
  // no constraints and no number moves; only the values the user marked for
  // refinement (code 1) get numbers of their own.
  const bool editing = tp::Automatic;
  if (read_automatic) tp::Automatic = *read_automatic;
  bool ok = true;
  try {
    bool trace = false;
    tc::set_symmetryconstraints(trace);
    if (su::iErr_fmt != 0) {
      ok = false;
      why = format_errors();
      su::iErr_fmt = 0;
    } else {
      tc::mod_codes();
      if (!tp::Automatic && su::iErr_fmt == 0) tc::modify_codes(tc::Maximum_Lcode, read_compact);
      ok = engine::read_pcr_mod::detail::pcr_text(0, 0, lines);
      if (!ok) why = format_errors();
    }
  } catch (const crystlib::program_stop& stop) {
    ok = false;
    why = stop.what();
  }
  tp::Automatic = editing;
  // Back to the editor's form: the background counts signed again.
  for (int i = 1; i <= tp::N_PATT; ++i)
    if (tp::ISBAC(i) == -1) tp::NBCKGD(i) = -tp::NBCKGD(i);
  su::iErr_fmt = 0;
  return ok;
}

bool write_sequence(const std::string& file) {
  std::vector<std::string> lines;
  std::string why;
  if (!write_sequence_text(lines, why)) {
    error_box(why);
    return false;
  }
  std::string what;
  if (crystlib::units::write_file_replacing(file, lines, &what) != 0) {
    error_box("Error writing file: " + file + "\r The file keeps its former content" +
              crystlib::file_checks::output_advice(file));
    return false;
  }
  last_text = std::move(lines);
  return true;
}

bool saved_data() {
  if (!model_loaded) return true;
  std::vector<std::string> now;
  std::string why;
  if (!write_sequence_text(now, why)) return false;
  return now == last_text;
}

bool offer_save() {
  if (saved_data()) return true;
  // Yes and a save that did not happen (the name dialog left, the file not
  // written): the command that asked does not go on, so that the model is
  // not dropped with its changes.
  if (scrivel::dialog_aids::question_message("The model has changed. Save it first?", "Scrivel"))
    return save_model() == save_end::saved;
  return true;
}

void new_pcrfile() {
  if (!offer_save()) return;
  new_data = true;
  ti::FILENAM.clear();
  try {
    if (!tp::arrays_allocated) {
      tp::read_dimensions();
      tp::allocate_arrays();
    }
    engine::tessival_init::init_val();
  } catch (const crystlib::program_stop& stop) {
    error_box(stop.what());
    drop_model();
    return;
  }
  ti::FILEDAT(1).clear();
  tp::TITLE = "COMM";
  tp::N_PATT = 0;
  tp::NPHASE = 0;
  tp::S_format = true;
  tp::NXT = 1;
  tp::Automatic = true;
  read_automatic.reset();
  read_compact = false;
  model_loaded = true;
  std::string why;
  write_sequence_text(last_text, why);
  last_text.emplace_back();  // a new model differs from every file until saved
  call(hooks.active_buttonoptions, true);
  call(hooks.active_menuoptions, true);
  call(hooks.writeinfo_statusbar);
  call(hooks.default_picture);
}

void select_pcrfile() {
  if (!offer_save()) return;
  std::string name = crystlib::trim(pw::var_lastdir) + pw::var_sep + "*.pcr";
  if (!wselectfile(pcr_filter, name, pcr_title)) return;
  pw::var_lastdir = folder_of(name);
  ti::FILENAM = code_of(name);
  read_pcrfile();
}

std::string input_not_found(const std::string& file) {
  return "The required input file wasn't found => " + file +
         (platform::os::directory_exists(file) ? " is a folder, not a file" : "");
}

bool read_pcrfile() {
  new_data = false;
  info_filenam = {};
  if (crystlib::trim(ti::FILENAM).empty()) return false;
  const std::string file = pcr_file();
  if (!platform::os::file_exists(file)) {
    error_box(input_not_found(file));
    drop_model();
    return false;
  }
  info_filenam = info_of(file);
  if (!read_model()) {
    drop_model();
    return false;
  }
  call(hooks.active_buttonoptions, true);
  call(hooks.active_menuoptions, true);
  call(hooks.detect_tessivfiles);
  call(hooks.writeinfo_statusbar);
  call(hooks.load_maingraph);
  return true;
}

save_end save_model() {
  if (!model_loaded) return save_end::failed;
  std::string file;
  const std::string before = ti::FILENAM;
  if (crystlib::trim(ti::FILENAM).empty()) {
    std::string chosen, code;
    if (!choose_save_name(chosen)) return save_end::cancelled;
    if (!saved_file_of(chosen, code, file)) return save_end::failed;
    ti::FILENAM = code;
  } else {
    file = pcr_file();
  }
  if (!write_sequence(file)) {
    ti::FILENAM = before;  // a name chosen that cannot be written is not the model's
    return save_end::failed;
  }
  info_filenam = info_of(file);
  return save_end::saved;
}

bool save_pcrfile() { return save_model() == save_end::saved; }

void saveas_pcrfile() {
  if (!model_loaded) return;
  std::string chosen;
  if (!choose_save_name(chosen)) return;  // Cancel writes nothing
  pw::var_lastdir = folder_of(chosen);
  std::string code, file;
  if (saved_file_of(chosen, code, file)) {
    // A name that cannot be written is not the job's: the model keeps the
    // code of its own file, which Save and Close then write.
    const std::string before = ti::FILENAM;
    ti::FILENAM = code;
    if (write_sequence(file)) info_filenam = info_of(file);
    else ti::FILENAM = before;
  }
  call(hooks.writeinfo_statusbar);
}

void reload_pcrfile() {
  if (crystlib::trim(ti::FILENAM).empty()) return;
  read_pcrfile();
}

void close_pcrfile() {
  // A model whose file could not be written stays open with its changes
  // (the error box said why); Cancel in the name dialog of a new model
  // drops it.
  if (model_loaded && !saved_data() && save_model() == save_end::failed) return;
  try {
    engine::tessival_init::init_val();
  } catch (const crystlib::program_stop&) {
  }
  drop_model();
}

void print_pcrfile() {
  std::string name;
  const std::string here = platform::os::current_directory();
  const bool chosen = wselectfile("Tessival Files|*.pcr;*.out|", name, "Print Tessival Files");
  platform::os::set_current_directory(here);  // printing does not move the current folder
  if (!chosen) return;
  infoerror(1);
  if (!wprintfile(name, true, 85) && infoerror(1) == ErrFile) error_box("The file " + name + " cannot be read");
}

void was_modifypcr() {
  if (crystlib::trim(ti::FILENAM).empty() || !model_loaded) return;
  const file_info now = info_of(pcr_file());
  if (now.size <= 0 || info_filenam.size <= 0) return;
  const bool changed = now.time > info_filenam.time || (now.time == info_filenam.time && now.size != info_filenam.size);
  if (!changed) return;
  info_filenam = now;
  if (scrivel::dialog_aids::question_message("The PCR File was modified by external program\r\nRe-load PCR File?")) {
    read_pcrfile();
    info_filenam = now;
  }
}

}  // namespace scrivel::scrivel_initialize
