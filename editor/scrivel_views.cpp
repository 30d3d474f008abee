#include "editor/scrivel_views.h"

#include <unistd.h>

#include <filesystem>

#include "crystlib/ftext.h"
#include "editor/scrivel_dialog_aids.h"
#include "editor/scrivel_files.h"
#include "editor/scrivel_main.h"
#include "editor/scrivel_par_win.h"
#include "engine/dfinou.h"
#include "platform/os/os.h"
#include "platform/winteracter/winteracter.h"

namespace scrivel::scrivel_initialize {

namespace ti = engine::tessival_inout;
namespace pw = scrivel::scrivel_par_win;
namespace os = platform::os;
namespace fs = std::filesystem;
using namespace winteracter;

const std::vector<companion>& companions() {
  static const std::vector<companion> list = {
      {40023, "Input Control File (.PCR)", "PCR File", "pcr"},
      {40029, "Input Data File (.DAT)", "DAT File", "dat"},
      {40010, "Instrument Resolution File (.IRF)", "IRF File", "irf"},
      {40011, "Numerical Profile File (.SHP)", "SHP File", "shp"},
      {40019, "Intensity Correction File (.COR)", "COR File", "cor"},
      {40030, "Microstructural File (.MIC)", "MIC File", "mic"},
      {40037, "Unsaved Input File", "Edit Temporal PCR", ""},
      {40025, "General Output File (.OUT)", "OUT File", "out"},
      {40024, "Summary Information File (.SUM)", "SUM File", "sum"},
      {40026, "Background File (.BAC)", "BAC File", "bac"},
      {40027, "Profile Output File (.SUB)", "SUB File", "sub"},
      {40028, "Reflections Output File (.HKL)", "HKL File", "hkl"},
      {40031, "Integrated Intensities File (.INT)", "INT File", "int"},
      {40032, "Symmetry Output File (.SYM)", "SYM File", "sym"},
      {40033, "Atom List File (.ATM)", "ATM File", "atm"},
      {40034, "Distances/Angles/BVS File (.DIS)", "DIS File", "dis"},
      {40035, "Fourier Input File (.INP)", "INP File", "inp"},
  };
  return list;
}

std::string companion_extension(int id) {
  for (const companion& c : companions())
    if (c.id == id) return c.ext;
  return {};
}

std::vector<std::string> companion_files(const std::string& ext) {
  const std::string code = crystlib::trim(ti::FILENAM);
  if (code.empty()) return {};
  const std::string folder = folder_of(code);
  const std::string stem = folder.empty() ? code : code.substr(folder.size() + 1);
  std::vector<std::string> out;
  for (const std::string& name : os::list_directory(folder.empty() ? std::string("*") : folder + "/*"))
    if (os::wildcard_match(stem + "*." + ext, name, true)) out.push_back(folder.empty() ? name : folder + "/" + name);
  return out;
}

void detect_tessivfiles() {
  for (const companion& c : companions())
    if (*c.ext) wmenusetstate(c.id, companion_files(c.ext).empty() ? 0 : 1);
}

namespace {

void show_file(const std::string& file) {
  if (!crystlib::trim(pw::var_editor).empty()) {
    launch({crystlib::trim(pw::var_editor), file}, true);
    return;
  }
  const int child = windowopenchild("External Scrivel Text Editor");
  weditfile(file);
  for (;;) {
    int kind = 0;
    win_message m;
    wmessage(kind, m);
    if (kind == CloseRequest) break;
  }
  windowclosechild(child);
}

}  // namespace

void view_editor(const std::string& ext) {
  const std::vector<std::string> files = companion_files(ext);
  if (files.empty()) return;
  show_file(files.front());
}

void view_temporal() {
  if (!model_loaded) return;
  // A temporary folder that does not exist (TMPDIR naming a removed folder)
  // falls back to /tmp; without any the view is refused with the reason, and
  // the model stays as it is.
  std::string why;
  const std::string file = platform::os::unique_temp_file("scrivel_unsaved_", ".pcr", &why);
  if (file.empty()) {
    scrivel::dialog_aids::error_message("The unsaved control file cannot be shown: no temporary file (" + why + ")");
    return;
  }
  if (write_sequence(file)) show_file(file);
  std::error_code ec;
  fs::remove(file, ec);
}

}  // namespace scrivel::scrivel_initialize
