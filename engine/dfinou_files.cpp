// The files of a run, opened by code: the name comes from the code of the
// files (FILENAM) or a pattern's data-file name, a pattern suffix when the job
// has several patterns, a phase number, and an extension; the code also fixes
// the unit, the status and the access.
#include <algorithm>
#include <cctype>
#include <filesystem>
#include <system_error>
#include <vector>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "crystlib/fortran_format.h"
#include "crystlib/otl_file_checks.h"
#include "crystlib/otl_file_names.h"
#include "crystlib/ftext.h"
#include "crystlib/units.h"
#include "engine/dfinou.h"

namespace engine::tessival_inout {

namespace fs = std::filesystem;
namespace un = crystlib::units;
using crystlib::rtrim;

namespace {

bool naming_on = false;

bool same_ignoring_case(const std::string& a, const std::string& b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
         });
}

// The name of an existing file: the name itself, or a file of the same
// directory and stem whose extension differs only by case (".DAT", ".Prf").
// Empty when there is none.
std::string existing(const std::string& name) {
  std::string path = un::native_path(name);
  std::error_code ec;
  if (fs::is_regular_file(path, ec)) return path;
  fs::path p(path);
  fs::path dir = p.has_parent_path() ? p.parent_path() : fs::path(".");
  std::string stem = p.stem().string(), ext = p.extension().string();
  if (ext.empty()) return {};
  for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
    const fs::path& q = it->path();
    if (q.stem().string() == stem && same_ignoring_case(q.extension().string(), ext) &&
        fs::is_regular_file(q, ec))
      return (p.has_parent_path() ? (dir / q.filename()) : q.filename()).string();
  }
  return {};
}

}  // namespace

data_file_name split_data_file(std::string_view text) {
  std::size_t dot = crystlib::file_names::name_extension_dot(text, "/\\:");
  if (dot == std::string_view::npos) return {std::string(text), {}};
  if (text.size() - dot > static_cast<std::size_t>(len_EXTDAT)) dot = text.rfind('.');
  return {std::string(text.substr(0, dot)), std::string(text.substr(dot))};
}

std::string existing_file(const std::string& name) { return existing(name); }

std::string data_extension_too_long(std::string_view text) {
  return " => The extension of the data file " + std::string(text) + " is longer than " +
         std::to_string(len_EXTDAT) + " characters (the dot included): rename the file";
}

data_file_name data_file_fitting(std::string_view text) {
  data_file_name d = split_data_file(text);
  if (d.extension.size() > static_cast<std::size_t>(len_EXTDAT)) stop_cond(data_extension_too_long(text), 1);
  return d;
}

namespace {

// Opens an existing file for reading (or reading and writing).
bool open_old(int unit, const std::string& name, std::string_view action = "read") {
  NAMEFIL = crystlib::cut(name, len_file);
  std::string path = existing(name);
  if (path.empty()) return false;
  return un::open_unit(unit, path, "old", "asis", action) == 0;
}

bool open_replace(int unit, const std::string& name, std::string_view action = "write") {
  NAMEFIL = crystlib::cut(name, len_file);
  return un::open_unit(unit, un::native_path(name), "replace", "asis", action) == 0;
}

// A file appended to run after run: positioned at its end when it exists,
// created otherwise.
bool open_append(int unit, const std::string& name) {
  NAMEFIL = crystlib::cut(name, len_file);
  std::string path = existing(name);
  if (!path.empty()) return un::open_unit(unit, path, "old", "append", "write") == 0;
  return un::open_unit(unit, un::native_path(name), "replace", "asis", "write") == 0;
}

bool open_unknown(int unit, const std::string& name) {
  NAMEFIL = crystlib::cut(name, len_file);
  std::string path = existing(name);
  if (path.empty()) path = un::native_path(name);
  return un::open_unit(unit, path, "unknown", "asis", "readwrite") == 0;
}

// Why a file cannot be read: missing, a directory, or not readable.
std::string why_not_readable(const std::string& name) {
  const std::string path = un::native_path(name);
  std::error_code ec;
  if (!fs::exists(path, ec)) return "no such file";
  if (fs::is_directory(path, ec)) return "it is a directory";
  if (::access(path.c_str(), R_OK) != 0) return std::string("permission denied");
  return "it cannot be opened";
}

std::string phase_number(int iph) { return (iph >= 1 && iph <= tessival_params::NPHT) ? std::to_string(iph) : ""; }

std::string pattern_data(int ipat) {
  return (ipat >= 1 && ipat <= tessival_params::NPATT) ? rtrim(FILEDAT(ipat)) : std::string();
}

void fail(const std::string& text) {
  file_error = true;
  file_error_mess = crystlib::cut(text, len_file);
}

// The extensions a data file is looked for with, after the one given.
constexpr const char* data_extensions[] = {".uxd", ".acq", ".csv", ".udf", ".jcp", ".xrdml"};

// The files a run reads that no output may replace, with what each one is,
// and the files the run has opened for writing so far.
struct run_input {
  std::string name, what;
};
std::vector<run_input> run_inputs;
std::vector<std::string> run_outputs;

std::string lower(std::string t) {
  for (char& c : t) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return t;
}

// The extensions of the files the engine writes under the code of the job,
// with a phase number or a pattern suffix after the code or not.
constexpr const char* output_extensions[] = {".out", ".sum", ".prf", ".new", ".pcr", ".sym", ".rpa", ".hkl",
                                             ".fou", ".sav", ".sim", ".sch", ".ins", ".inp", ".atm", ".sub",
                                             ".mic", ".bac", ".cif", ".str", ".siz"};

// Whether file is named like one of the outputs of the job of code: in the
// code's folder, its name the code's name, or that followed by "_" or a digit,
// and one of the output extensions (whatever its case).
bool named_like_output(const std::string& file, const std::string& code) {
  const fs::path f(un::native_path(file)), c(un::native_path(code));
  std::error_code ec;
  const fs::path fd = f.has_parent_path() ? f.parent_path() : fs::path("."),
                 cd = c.has_parent_path() ? c.parent_path() : fs::path(".");
  if (!fs::equivalent(fd, cd, ec) || ec) return false;
  const std::string stem = f.stem().string(), name = c.filename().string();
  if (stem.size() < name.size() || stem.compare(0, name.size(), name) != 0) return false;
  if (stem.size() > name.size() && stem[name.size()] != '_' &&
      !std::isdigit(static_cast<unsigned char>(stem[name.size()])))
    return false;
  const std::string ext = lower(f.extension().string());
  return std::any_of(std::begin(output_extensions), std::end(output_extensions),
                     [&](const char* e) { return ext == e; });
}

[[noreturn]] void refuse_same(const std::string& output, const std::string& input, const std::string& what) {
  stop_cond(" => The output file " + output + " would replace the " + what + " " + input +
                " that the run reads: nothing is written; give the " + what + " another name",
            1);
  std::abort();  // not reached: stop_cond with its flag set does not return
}

// Every file opened for writing while the run's outputs are watched.
void check_output(const std::string& file) {
  for (const run_input& in : run_inputs)
    if (un::same_file(file, in.name)) refuse_same(file, in.name, in.what);
  if (std::find(run_outputs.begin(), run_outputs.end(), file) == run_outputs.end()) run_outputs.push_back(file);
}

// A file the run is about to read: refused when the run has written it
// already, else kept from being written over.
void protect_input(const std::string& file, const std::string& what) {
  if (file.empty()) return;
  for (const std::string& out : run_outputs)
    if (un::same_file(file, out))
      stop_cond(" => The " + what + " " + file + " is the output file " + out +
                    " of this run, written before it is read: give the " + what + " another name",
                1);
  run_inputs.push_back({file, what});
}

}  // namespace

namespace {

// The data file of the name and extension as openfile (code 5) finds it,
// without opening it; empty when none is found.
std::string data_file_found(const std::string& data, const std::string& ext) {
  if (std::string path = existing(data + (ext.empty() ? ".dat" : ext)); !path.empty()) return path;
  for (const char* e : data_extensions)
    if (std::string path = existing(data + e); !path.empty()) return path;
  return {};
}

std::string data_file_found(int ipat) {
  if (ipat < 1 || ipat > tessival_params::NPATT) return {};
  return data_file_found(pattern_data(ipat), rtrim(EXTDAT(ipat)));
}

}  // namespace

void check_log_name(const std::string& log) {
  const std::string code = rtrim(FILENAM);
  const std::string data = data_file_found(1), control = existing(code + ".pcr");
  std::string other;
  if (!data.empty() && un::same_file(log, data))
    other = "data file " + data;
  else if (!control.empty() && un::same_file(log, control))
    other = "control file " + control;
  else if (lower(fs::path(un::native_path(log)).extension().string()) != ".log" && named_like_output(log, code))
    other = "output file " + un::native_path(code) + lower(fs::path(un::native_path(log)).extension().string());
  if (!other.empty())
    stop_cond(" => The log file " + log + " would be written into the " + other +
                  " of the run: nothing is written; give the log file another name",
              1);
}

namespace {

// Stops the run (naming the file, and the output it is named like) when
// file, the input of the kind what ("data file", "log file"), is named like
// an output the job of FILENAM writes, or is its control file.
void check_input_names(const std::string& file, const std::string& what) {
  const std::string code = rtrim(FILENAM);
  if (file.empty() || !named_like_output(file, code)) return;
  const fs::path f(un::native_path(file));
  const std::string ext = lower(f.extension().string());
  // The output as the job names it: in the code's folder, with the phase
  // number or pattern suffix the file's name has.
  const std::string output =
      ext == ".pcr" ? "its control file"
                    : "its output file " + fs::path(un::native_path(code)).replace_filename(f.stem().string() + ext).string();
  stop_cond(" => The " + what + " " + file + " is named like " + output + " (job " + code +
                "): nothing is written; give the " + what + " another name",
            1);
}

}  // namespace

void check_named_inputs(const std::vector<named_input>& files) {
  for (const named_input& f : files) {
    const std::string what = f.resolution ? "resolution file" : "data file";
    const std::string found = f.resolution ? existing(rtrim(f.name)) : data_file_found(rtrim(f.name), rtrim(f.extension));
    if (found.empty()) continue;
    check_input_names(found, what);
    protect_input(found, what);
  }
}

bool per_pattern_naming() { return naming_on; }
void reset_openfile() {
  naming_on = false;
  ishkl = 0;
  run_inputs.clear();
  run_outputs.clear();
}

void openfile(int code, int ipat, int iph) {
  namespace ff = crystlib::fortran_format;
  if (code == 1000) {
    naming_on = true;
    return;
  }
  std::string s;
  if (naming_on) s = ipat > 0 ? "_" + std::to_string(ipat) : "_";
  const std::string c = rtrim(FILENAM);
  const std::string data = pattern_data(ipat);
  const std::string n = phase_number(iph);
  auto check = [](bool ok, int unit) {
    if (!ok) stop_err(unit);
  };
  // An output that cannot be opened: the message says what to do when its
  // folder or the file in its place is read-only.
  auto check_output_open = [](bool ok, int unit) {
    if (ok) return;
    const std::string name = rtrim(NAMEFIL);
    stop_err(unit);
    file_error_mess = crystlib::cut(rtrim(file_error_mess) + crystlib::file_checks::output_advice(name), len_file);
  };

  switch (code) {
    case -1:
      check(open_old(1, c + ".new"), 1);
      return;
    case 1:
      check(open_old(1, c + ".pcr"), 1);
      return;
    case 2:
      // The data file of pattern 1, named on the command line, is known
      // before the listing is opened: a name of an output of the job is
      // refused before anything is written.
      if (const std::string found = data_file_found(1); !found.empty()) {
        check_input_names(found, "data file");
        protect_input(found, "data file");
      }
      if (!open_replace(7, c + ".out")) return check_output_open(false, 7);
      check_output_open(open_replace(8, c + ".sum"), 8);
      return;
    case 3:
      check_output_open(open_replace(3, c + ".sym"), 3);
      return;
    case 4:
      check_output_open(open_append(2, c + ".rpa"), 2);
      return;
    case 5: {
      if (ipat < 1 || ipat > tessival_params::NPATT) {
        NAMEFIL = data;
        return stop_err(4);
      }
      std::string ext = rtrim(EXTDAT(ipat));
      if (ext.empty()) {
        EXTDAT(ipat) = ".dat";
        ext = ".dat";
      }
      auto opened = [&](const std::string& name) {
        const std::string path = existing(name);
        if (path.empty()) return false;
        protect_input(path, "data file");
        return open_old(4, name);
      };
      if (opened(data + ext)) return;
      const std::string given = data + ext;
      for (const char* e : data_extensions) {
        EXTDAT(ipat) = e;
        if (opened(data + e)) return;
      }
      fail(ff::write("(a,a,a,i2)", {" ==> Error opening file CODEFIL.DAT(UXD,ACQ,CSV,UDF,JCP,XRDML) with CODEFIL=",
                                    data, " Unit:", 4}) +
           " (" + given + ": " + why_not_readable(given) + ")");
      return;
    }
    case 6:
      // The reflection file is only read: opened for writing too, the file
      // a single-crystal job names as its data file (xtal.int on the
      // command line) would be taken for an output of the run and refused,
      // and a read-only one would not open.
      if (open_old(15, c + n + s + ".hkl")) {
        ishkl = 0;
        return;
      }
      ishkl = 1;
      if (open_old(15, data + s + ".int")) return;
      if (open_old(15, "hkl" + n + s + ".hkl")) return;
      if (open_old(15, c + n + s + ".int")) return;
      NAMEFIL = crystlib::cut(c + n + ".hkl" + "," + "hkl" + n + ".hkl" + "," + data + s + ".int", len_file);
      fail(ff::write("(a,a,a,i2)", {" => Error opening a (hkl)-file: ", rtrim(NAMEFIL), " Unit:", 15}));
      return;
    case 7:
      check_output_open(open_replace(9, c + s + ".fou", "readwrite"), 9);
      return;
    case 8:
      check_output_open(open_replace(10, c + s + ".hkl"), 10);
      return;
    case 9:
      check_output_open(open_append(11, c + ".sav"), 11);
      return;
    case 10:
      check_output_open(open_replace(16, (ishkl == 0 ? c : std::string("hkl")) + n + s + ".hkl"), 16);
      return;
    case 11:
      if (iph < -1)
        check_output_open(open_replace(17, c + s + phase_number(-iph) + ".prf"), 17);
      else
        check_output_open(open_replace(17, c + s + ".prf"), 17);
      return;
    case 12:
      if (open_old(12, c + s + ".bac")) return;
      if (open_old(12, data + ".bac")) return;
      fail(" => Error opening a BAC-file: " + c + s + ".bac" + "   - or - " + data + ".bac");
      return;
    case -12:
      if (open_unknown(12, c + s + ".bac")) return;
      if (open_unknown(12, data + ".bac")) return;
      fail(" => Error opening a BAC-file: " + data + ".bac");
      return;
    case 13: {
      std::string res = (ipat >= 1 && ipat <= tessival_params::NPATT) ? rtrim(FILERES(ipat)) : std::string();
      protect_input(existing(res), "resolution file");
      if (!open_old(13, res)) fail("Error opening Instrumental Resolution File: " + res);
      return;
    }
    case 14:
      check_output_open(open_replace(14, c + ".sim"), 14);
      return;
    case 15:
      check_output_open(open_replace(18, c + n + ".sch"), 18);
      return;
    case 16:
      check_output_open(open_replace(19, c + ".new"), 19);
      return;
    case 17:
      check_output_open(open_replace(21, c + (ipat == 0 ? ".ins" : ".inp")), 21);
      return;
    case 18:
      check_output_open(open_replace(22, c + n + ".atm"), 22);
      return;
    case 19:
      check_output_open(open_replace(23, c + n + s + ".sub"), 23);
      return;
    case 20:
      if (open_old(24, c + ".shp")) return;
      check(open_old(24, "global.shp"), 24);
      return;
    case 21:
      if (open_old(25, c + s + ".cor")) return;
      check(open_old(25, "cor" + s + ".cor"), 25);
      return;
    case 22:
      check_output_open(open_replace(26, c + n + (ipat <= 1 ? std::string() : s) + "_cltr.int"), 26);
      return;
    case 24:
      check_output_open(open_replace(29, c + n + s + ".mic"), 29);
      return;
    default:
      fail(ff::write("(a,i0)", {" => Illegal option nopf:", code}));
      return;
  }
}

// ---------------------------------------------------------------- output checks

namespace {
std::string failure_text(const std::string& file) { return " => Error writing the file: " + file; }

void stop_on_failure(int, const std::string& file) { stop_cond(failure_text(file), 1); }
}  // namespace

void watch_outputs() {
  un::clear_write_failures();
  un::set_write_failure_handler(stop_on_failure);
  un::set_output_check(check_output);
}

void unwatch_outputs() {
  un::set_write_failure_handler(nullptr);
  un::set_output_check(nullptr);
}

std::string write_failure_message() {
  const std::string file = un::first_write_failure();
  return file.empty() ? std::string() : failure_text(file);
}

// ---------------------------------------------------------------- job lock

job_lock::job_lock(const std::string& code) {
  const std::string name = un::native_path(rtrim(code) + ".lock");
  // The lock is an advisory lock on the file, which the system lets go when
  // the process that holds it ends, however it ends: a file left by a run
  // that was killed or crashed holds no lock and is taken over.
  for (int attempt = 1;; ++attempt) {
    const int fd = ::open(name.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0) {
      const std::string why = std::strerror(errno);
      stop_cond(" => The lock file " + name + " cannot be created: " + why + crystlib::file_checks::output_advice(name),
                1);
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
      const int err = errno;
      char buf[32] = {};
      const ssize_t n = ::pread(fd, buf, sizeof buf - 1, 0);
      ::close(fd);
      if (err == EWOULDBLOCK) {
        std::string holder = n > 0 ? std::string(buf, static_cast<std::size_t>(n)) : std::string();
        if (const std::size_t end = holder.find('\n'); end != std::string::npos) holder.resize(end);
        if (holder.empty() || holder.find_first_not_of("0123456789") != std::string::npos) holder = "another";
        stop_cond(" => The job " + rtrim(code) + " is running already in this directory (lock file " + name +
                      "): process " + holder + " holds it; wait until that run ends",
                  1);
      }
      stop_cond(" => The lock file " + name + " cannot be locked: " + std::strerror(err), 1);
    }
    // A run that ends removes the file while it still holds it; a run that
    // opened the file just before that has locked a file no longer named, and
    // takes the lock again on the file that stands under the name now.
    struct stat held {}, named {};
    if (::fstat(fd, &held) == 0 && ::stat(name.c_str(), &named) == 0 && held.st_dev == named.st_dev &&
        held.st_ino == named.st_ino) {
      const std::string pid = std::to_string(::getpid()) + "\n";
      // The process number is only a note for the user: the lock stands even
      // when it cannot be written.
      [[maybe_unused]] const int t = ::ftruncate(fd, 0);
      [[maybe_unused]] const ssize_t w = ::pwrite(fd, pid.data(), pid.size(), 0);
      fd_ = fd;
      name_ = name;
      return;
    }
    ::close(fd);
    if (attempt == 100) stop_cond(" => The lock file " + name + " cannot be held: it is replaced all the time", 1);
  }
}

job_lock::~job_lock() {
  if (fd_ < 0) return;
  // Removed while still held, so that no other run can lock the file in
  // between and then lose it.
  std::error_code ec;
  fs::remove(name_, ec);
  // The lock is let go now; the file, named no more, may be given back to
  // the disk after the run (its block freed outside the run's time).
  ::flock(fd_, LOCK_UN);
  crystlib::units::close_when_released(fd_);
}

}  // namespace engine::tessival_inout
