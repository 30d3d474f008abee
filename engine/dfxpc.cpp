// The console engine's entry and its command line.
#include "engine/dfxpc.h"

#include "crystlib/ftext.h"
#include "engine/dfinou.h"

namespace engine::tessival_2k {

using tessival_inout::mess_cons;

void get_command(std::string* command, int* length, int max_length) {
  std::string cmd;
  for (const std::string& a0 : program_arguments) {
    std::string a = crystlib::rtrim(a0);
    if (a.find(' ') != std::string::npos) a = "\"" + a + "\"";
    cmd = crystlib::trim(crystlib::rtrim(cmd) + " " + a);
  }
  cmd = crystlib::cut(cmd, static_cast<std::size_t>(max_length));
  if (command) *command = cmd;
  if (length) *length = crystlib::len_trim(cmd);
}

std::string title_line() {
  std::string tag = crystlib::pad("-r" + std::string(tessival_version), 8);
  return "        ** PROGRAM Tessival.2k (Version 3.75 - Oct2006" + tag + ") **";
}

void header() {
  const std::string stars = "        " + std::string(58, '*');
  mess_cons(stars);
  mess_cons(title_line());
  mess_cons(stars);
  mess_cons("                       M U L T I -- P A T T E R N                ");
  mess_cons("            Rietveld, Profile Matching & Integrated Intensity");
  mess_cons("                 Refinement of X-ray and/or Neutron Data");
  mess_cons("                 (Multi_Pattern: WindowsConsole-version)");
  mess_cons(" ");
}

void tessicon() {
  header();
  tessival_inout::stop_cond(" The run control of the engine is not built yet", 1);
}

}  // namespace engine::tessival_2k
