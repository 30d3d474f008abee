// The run's top routine.
#include "engine/fmai.h"

#include <cstdlib>
#include <string>
#include <vector>

#include "crystlib/otl_string_util_findfmt.h"
#include "crystlib/units.h"
#include "engine/afpd_par.h"
#include "engine/dfinou.h"
#include "engine/dfxpc.h"

namespace engine {

namespace run_stages {

namespace {
[[noreturn]] void missing(const char* what) {
  tessival_inout::stop_cond(std::string(" => Not available in this build of the engine: ") + what, 1);
  std::abort();  // not reached: stop_cond with its flag set does not return
}
}  // namespace

void write_out_missing() { missing("the first listing and the observed data (write_out)"); }
void iter_missing(int&, int) { missing("the least-squares refinement cycles (iter)"); }
void exput_missing() { missing("the end-of-run outputs (exput)"); }
std::optional<std::string> no_extinction_warning() { return std::nullopt; }

}  // namespace run_stages

namespace {

namespace un = crystlib::units;
namespace su = crystlib::string_utilities;
using tessival_inout::mess_cons;
using tessival_inout::stop_cond;

void write_both(const std::string& line) {
  un::write_record(7, line);
  un::write_record(8, line);
}

void stop_on_file_error() {
  if (tessival_inout::file_error) stop_cond(tessival_inout::file_error_mess, 1);
}

// The scanner's lines say why the run stops: the listing gets them as the
// message unit does, before the stop adds " Program interrupted".
void stop_with_scanner_lines(const char* heading) {
  std::vector<std::string> lines = {heading};
  for (int i = 1; i <= su::Mess_FindFMT.nlines && i <= su::Mess_FindFMT.txt.size(); ++i)
    lines.push_back(su::Mess_FindFMT.txt(i));
  for (const std::string& line : lines) mess_cons(line);
  tessival_inout::stop_in_listing(lines);
  stop_cond(" Program interrupted", 1);
}

// Date as dd/mm/ccyy and time as hh:mm:ss.sss from fecha's texts.
std::string stamp(const char* head, const std::string& date, const std::string& time) {
  return head + date.substr(6, 2) + "/" + date.substr(4, 2) + "/" + date.substr(0, 4) + "  Time => " +
         time.substr(0, 2) + ":" + time.substr(2, 2) + ":" + time.substr(4, 6);
}

}  // namespace

void write_file_banner(int unit, int indent) {
  const std::string in(static_cast<std::size_t>(indent), ' ');
  const std::string stars = "        " + std::string(58, '*');
  for (const std::string& line :
       {std::string(), std::string(), stars, tessival_2k::title_line(), stars,
        std::string("                       M U L T I -- P A T T E R N                "),
        std::string("            Rietveld, Profile Matching & Integrated Intensity"),
        std::string("                 Refinement of X-ray and/or Neutron Data"), std::string(), std::string()})
    un::write_record(unit, line.empty() ? line : in + line);
}

int tessival(int mode) {
  namespace io = tessival_inout;
  namespace tp = tessival_params;
  std::string date, time;

  // A run that stopped on a file it could not open leaves the flag set; the
  // next run of the process (same or another problem, the next file of a
  // sequential series) starts without it.
  io::file_error = false;
  io::file_error_mess.clear();
  // Nor the per-pattern names of a multi-pattern job before it.
  io::reset_openfile();
  tessival_util::ggtim(1);
  io::openfile(mode == 1 ? -1 : 1, 1, 1);
  stop_on_file_error();
  // The data and resolution files the control file names are known before
  // the listing is opened: none of them can be replaced by an output.
  io::check_named_inputs(read_pcr_mod::named_inputs());
  io::openfile(2, 1, 1);
  stop_on_file_error();
  write_file_banner(7);
  write_file_banner(8);
  tessival_util::fecha(date, time);
  write_both(tessival_util::DAT_TIM);
  write_both("");
  mess_cons("");
  mess_cons(stamp(" => START Date:", date, time));
  write_both(" => PCR file code: " + crystlib::rtrim(io::FILENAM));

  int ier = 0;
  mess_cons(" => Reading control file *.PCR ...");
  run_stages::read_pcr();
  stop_on_file_error();
  if (su::iErr_fmt != 0) stop_with_scanner_lines(" Error reading the PCR file:");
  if (tp::N_PATT > 1) io::openfile(1000, 0, 0);

  run_stages::write_out();
  stop_on_file_error();
  if (su::iErr_fmt > 0) stop_with_scanner_lines(" Error during treating the content of the PCR file:");

  switch (std::abs(tp::ICRYG)) {
    case 3:
      run_stages::simulated_annealing(1, tp::NRELL);
      break;
    case 2:
      run_stages::monte(1, 0);
      break;
    default:
      run_stages::iter(ier, tp::MAXS);
      break;
  }
  if (ier == 0) run_stages::exput();
  if (auto warning = run_stages::extinction_warning()) mess_cons(*warning);

  tessival_util::ggtim(2);
  tessival_util::fecha(date, time);
  write_both("");
  write_both(" => Run finished at: " + tessival_util::DAT_TIM);
  mess_cons("");
  mess_cons(stamp(" => END   Date:", date, time));
  un::close_unit(7);
  un::close_unit(8);
  return 0;
}

}  // namespace engine
