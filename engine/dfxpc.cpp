// The console engine's entry: command line, prompts, log file, banner and the
// loop over runs.
#include "engine/dfxpc.h"

#include <climits>
#include <filesystem>

#include "crystlib/ftext.h"
#include "crystlib/otl_file_names.h"
#include "crystlib/otl_string_util_text.h"
#include "crystlib/units.h"
#include "engine/afpd_par.h"
#include "engine/dfinou.h"
#include "engine/fmai.h"

namespace engine::tessival_2k {

namespace un = crystlib::units;
using crystlib::rtrim;
using tessival_inout::mess_cons;

void get_command(std::string* command, int* length, int max_length) {
  std::string cmd;
  for (const std::string& a0 : program_arguments) {
    std::string a = rtrim(a0);
    if (a.find(' ') != std::string::npos) a = "\"" + a + "\"";
    cmd = crystlib::trim(rtrim(cmd) + " " + a);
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

namespace {

// True for the word that starts sequential mode, in any case.
bool is_cyc(std::string_view word) { return crystlib::string_utilities::l_case(rtrim(word)) == "cyc"; }

}  // namespace

std::string next_token(std::string& rest) {
  rest = crystlib::trim(rest);
  std::string token;
  if (!rest.empty() && rest[0] == '"') {
    std::size_t close = rest.find('"', 1);
    if (close == std::string::npos) {  // no closing quote: an empty token
      rest.clear();
      return token;
    }
    token = crystlib::trim(rest.substr(1, close - 1));
    rest = crystlib::trim(rest.substr(close + 1));
    return token;
  }
  std::size_t blank = rest.find(' ');
  token = rest.substr(0, blank);
  rest = blank == std::string::npos ? std::string() : crystlib::trim(rest.substr(blank + 1));
  return token;
}

std::size_t name_dot(std::string_view path) { return crystlib::file_names::name_extension_dot(path, "/\\:"); }

std::string code_of_files(std::string_view name) {
  std::string code(name);
  const std::size_t dot = name_dot(code);
  if (dot == std::string::npos) return code;
  // A full stop that does not start the control file's extension is part of
  // the code: cut there, job.v2 would run job.pcr, another job, and replace
  // its outputs.
  if (code.size() - dot > 4 && crystlib::string_utilities::l_case(code.substr(code.size() - 4)) == ".pcr")
    return code.substr(0, code.size() - 4);
  if (!tessival_inout::existing_file(code + ".pcr").empty()) return code;
  code.resize(dot);
  return code;
}

command_line split_command(std::string_view command) {
  command_line c;
  std::string rest = crystlib::trim(command);
  c.code = next_token(rest);
  c.data = next_token(rest);
  // The rest names the log file; a name with blanks comes between quotes.
  if (!rest.empty() && rest[0] == '"') rest = next_token(rest);
  c.log = rest;
  return c;
}

namespace {

namespace io = tessival_inout;
namespace tp = tessival_params;

// Console output, also when a log file is the message unit.
void console(std::string_view text) { un::write_record(un::stdout_unit, text); }
void prompt(std::string_view text) {
  un::write_partial(un::stdout_unit, text);
  un::flush_unit(un::stdout_unit);
}

// Names the job from the tokens of the command line: the code without its
// extension, the data file of pattern 1 and its extension.
void name_job(const command_line& c) {
  io::FILENAM = crystlib::cut(code_of_files(c.code), io::len_file);
  std::string data = crystlib::cut(c.data, io::len_file);
  io::EXTDAT(1).clear();
  if (data.empty()) {
    io::FILEDAT(1) = io::FILENAM;
    return;
  }
  io::data_file_name d = io::data_file_fitting(data);
  io::FILEDAT(1) = d.name;
  io::EXTDAT(1) = d.extension;
}

void open_log(const std::string& log) {
  header();
  const std::string name = log_file_name(log);
  auto line = [](const std::string& s) { mess_cons(crystlib::cut(s, 80)); };
  line("                       PCR file: " + io::FILENAM + ".pcr");
  line("                       DAT file: " + rtrim(io::FILEDAT(1)) +
       (io::EXTDAT(1).empty() ? std::string(".dat") : crystlib::pad(io::EXTDAT(1), io::len_EXTDAT)));
  line("    Tessival log-output in file: " + name);
  // The messages were asked for in that file: a log that cannot be opened
  // (a directory of that name, a folder without write access) ends the run
  // before it starts.
  std::error_code ec;
  if (std::filesystem::is_directory(un::native_path(name), ec))
    io::stop_cond(" => The log file " + name + " cannot be opened: it is a directory", 1);
  io::check_log_name(name);
  std::string msg;
  if (un::open_unit(io::log_unit, un::native_path(name), "unknown", "append", "write", &msg) != 0)
    io::stop_cond(" => The log file " + name + " cannot be opened (" + msg + ")", 1);
  io::LOGFIL = io::log_unit;
  header();
}

void usage_stop(const std::string& why) {
  console(std::string(usage_line));
  console(std::string(usage_log_line));
  io::stop_cond(why, 1);
}

}  // namespace

std::string log_file_name(std::string_view log) {
  std::string name(log);
  return name_dot(name) == std::string::npos ? name + ".log" : name;
}

namespace {

// Stops the run (status 1, with the usage lines) when the arguments of a
// single run hold an option other than a lone -h, --help or --version, or
// more than the code, the data file and the log file.
void check_arguments(const std::vector<std::string>& args) {
  if (!args.empty() && is_cyc(args[0])) return;
  for (const std::string& a : args)
    if (a.size() > 1 && a[0] == '-') usage_stop(" => Unknown option of the command line: " + crystlib::cut(a, 80));
  if (args.size() > 3)
    usage_stop(" => Too many arguments: a run takes the code, the data file and the log file; the fourth is " +
               crystlib::cut(args[3], 80));
}

}  // namespace

void check_code_length(std::string_view code) {
  // The code names every file of the run: its last component, with the
  // longest phase and pattern suffix and extension of a run file, must still
  // leave room for the temporary name a file is written under before it is
  // renamed into place.
  std::string c = un::native_path(code_of_files(code));
  const std::size_t slash = c.find_last_of('/');
  const std::size_t last = slash == std::string::npos ? c.size() : c.size() - slash - 1;
  if (last > max_code_component || c.size() > max_code_path)
    io::stop_cond(" => The code of the files is too long (at most " + std::to_string(max_code_component) +
                      " characters for the file name, " + std::to_string(max_code_path) + " with its directories): " +
                      crystlib::cut(c, 120),
                  1);
}

void tessicon() {
  io::LOGFIL = 6;
  if (program_arguments.size() == 1 && crystlib::command_options::is_help(program_arguments[0])) {
    console(std::string(usage_line));
    console(std::string(usage_log_line));
    return;
  }
  check_arguments(program_arguments);
  for (const std::string& a : program_arguments)
    if (crystlib::trim(a).empty()) io::stop_cond(" => An argument of the command line is empty", 1);
  std::string command;
  int length = 0;
  get_command(&command, &length, 256);
  std::string whole;
  get_command(&whole, nullptr, INT_MAX);
  if (whole.size() > command.size())
    io::stop_cond(" => The command line is longer than 256 characters: " + whole, 1);
  char answer = 's';
  for (;;) {
    const bool with_arguments = length > 0;
    if (with_arguments) {
      command_line c = split_command(command);
      if (is_cyc(c.code)) {
        io::L_CYCLIC = 1;
        zv_cyc(crystlib::substr1(command, 5, 256));
        mess_cons(" END ");
        return;
      }
      name_job(c);
      check_code_length(c.code);
      if (c.log.size() > 80) io::stop_cond(" => The name of the log file is longer than 80 characters: " + c.log, 1);
      if (!crystlib::trim(c.log).empty())
        open_log(crystlib::trim(c.log));
      else
        header();
    } else {
      header();
      prompt("  ==> Give the code of the files (xx for xx.pcr): ");
      std::string code;
      io::read_cons(code);
      io::FILENAM = crystlib::cut(crystlib::trim(code), io::len_file);
      if (io::FILENAM.empty()) io::stop_cond("  No input file has been provided!", 1);
      if (!is_cyc(io::FILENAM)) check_code_length(io::FILENAM);
      io::FILEDAT(1).clear();
      io::EXTDAT(1).clear();
      if (is_cyc(io::FILENAM)) {
        io::L_CYCLIC = 1;
        zv_cyc(command);
        mess_cons(" END ");
        return;
      }
    }
    io::L_CYCLIC = 0;
    tp::processed = 0;
    while (answer == 's' || answer == 'S') {
      {
        io::job_lock lock(io::FILENAM);
        tessival(0);
      }
      mess_cons("");
      mess_cons(" => Data Files : ");
      for (int i = 1; i <= tp::N_PATT && i <= tp::NPATT; ++i) mess_cons("            - " + rtrim(io::FILEDAT(i)));
      mess_cons(" => PCR  File  : " + rtrim(io::FILENAM));
      if (with_arguments) {
        answer = 'q';
      } else {
        console(" => Do you want to continue (<cr>=N)? ");
        prompt("         (s:same, a:another problem): ");
        std::string reply;
        io::read_cons(reply);
        answer = reply.empty() ? ' ' : reply[0];
      }
    }
    if (answer != 'a' && answer != 'A') break;
    answer = 's';
    length = 0;
    command.clear();
  }
  mess_cons(" END ");
}

}  // namespace engine::tessival_2k
