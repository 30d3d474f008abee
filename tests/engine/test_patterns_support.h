// Support of the observed-pattern and resolution-file tests: a scratch
// directory per test holding the data file and the listing, a model sized
// for a few small patterns (restored afterwards), and reading one pattern
// with the stop turned into its message and the console lines.
#pragma once

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "crystlib/program_stop.h"
#include "crystlib/units.h"
#include "engine/afpd_par.h"
#include "engine/dfinou.h"
#include "engine/read_intens.h"
#include "engine/zv_irf.h"
#include "test_run_control_support.h"

namespace patterns_test {

namespace tp = engine::tessival_params;
namespace ti = engine::tessival_inout;
namespace ri = engine::read_intens;
using run_control_test::read_lines;
using run_control_test::write_file;

// The model's run dimensions and pattern count for the tests (small arrays),
// with the previous ones put back and every unit closed at the end.
class model_guard {
 public:
  explicit model_guard(int npatt = 1, int maxpoint = 2000)
      : point_(tp::MaxPOINT), reflt_(tp::MaxREFLT), param_(tp::MaxPARAM), npatt_(tp::N_PATT),
        allocated_(tp::arrays_allocated) {
    tp::MaxPOINT = maxpoint;
    tp::MaxREFLT = 50;
    tp::MaxPARAM = 20;
    tp::N_PATT = npatt;
    tp::deallocate_all();
    tp::allocate_arrays();
    ri::reset_read_intens();
    engine::instrumental_resolution::reset_irf();
    ti::file_error = false;
    ti::FILENAM = "job";
    for (int n = 1; n <= tp::NPATT; ++n) {
      tp::INSTR(n) = 0;
      tp::ISTEP(n) = 0;
      tp::LOW_Range(n) = tp::HIGH_Range(n) = 0.0f;
      tp::NPTS(n) = 0;
      ti::FILEDAT(n).clear();
      ti::EXTDAT(n).clear();
    }
    tp::JCIL = 0;
  }
  ~model_guard() {
    ri::reset_read_intens();
    engine::instrumental_resolution::reset_irf();
    tp::deallocate_all();
    tp::MaxPOINT = point_;
    tp::MaxREFLT = reflt_;
    tp::MaxPARAM = param_;
    tp::N_PATT = npatt_;
    if (allocated_) tp::allocate_arrays();
    ti::file_error = false;
  }

 private:
  int point_, reflt_, param_, npatt_;
  bool allocated_;
};

// One test's directory, its model, and the listing on unit 7.
class pattern_scratch {
 public:
  explicit pattern_scratch(const std::string& name, int npatt = 1, int maxpoint = 2000)
      : dir_(name), model_(npatt, maxpoint) {
    crystlib::units::open_unit(7, "listing.out", "replace", "asis", "write");
  }
  std::vector<std::string> listing() {
    crystlib::units::close_unit(7);
    return read_lines("listing.out");
  }

 private:
  run_control_test::scratch_dir dir_;
  model_guard model_;
};

// The outcome of reading one pattern: the stop message (empty when the
// pattern was read) and the console lines written before it.
struct outcome {
  std::string stop;
  std::vector<std::string> console;
};

// Pattern n names the data file stem + ext of instrument code `code`.
inline void name_pattern(int n, const std::string& stem, const std::string& ext, int code) {
  ti::FILEDAT(n) = stem;
  ti::EXTDAT(n) = ext;
  tp::INSTR(n) = code;
}

inline outcome read_pattern(int n) {
  outcome out;
  run_control_test::console_capture console;
  try {
    ri::readint(n);
  } catch (const crystlib::program_stop& e) {
    out.stop = e.what();
  }
  out.console = console.lines();
  return out;
}

// Writes text as data file "pat" + ext for pattern n and reads it.
inline outcome read_text(const std::string& text, int code, const std::string& ext = ".dat", int n = 1) {
  write_file("pat" + ext, text);
  name_pattern(n, "pat", ext, code);
  return read_pattern(n);
}

// True when a console line holds the text.
inline bool has_line(const std::vector<std::string>& lines, const std::string& text) {
  for (const auto& l : lines)
    if (l.find(text) != std::string::npos) return true;
  return false;
}

// One file a reader must refuse: the stop it ends with and a console line
// that must come before it (none when empty); code overrides the table's.
struct refusal {
  std::string what, text, stop, console;
  std::optional<int> code = std::nullopt;
};

// Reads each file of the table as a data file of extension ext and
// instrument code `code`, each in its own scratch directory with arrays of
// maxpoint rows.
inline void expect_refusals(const std::vector<refusal>& rows, int code, const std::string& ext,
                            int maxpoint = 2000) {
  for (const auto& rw : rows) {
    pattern_scratch s("refusal", 1, maxpoint);
    auto r = read_text(rw.text, rw.code.value_or(code), ext);
    EXPECT_EQ(r.stop, rw.stop) << rw.what;
    if (!rw.console.empty()) {
      std::string all;
      for (const auto& l : r.console) all += l + "\n";
      EXPECT_TRUE(has_line(r.console, rw.console)) << rw.what << "\n" << all;
    }
  }
}

}  // namespace patterns_test
