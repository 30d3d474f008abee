// The jobs whose end-of-run files scripts/check_cif_outputs.py read with
// cctbx, gemmi and PyCifRW: the control file, the data file and the
// output flags (Rpa, Hkl, Fou) set on the control file, as the script runs
// them. prepare_job writes both files into the current directory.
#pragma once

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "crystlib/fortran_format.h"
#include "test_run_control_support.h"

namespace outputs_jobs {

namespace fs = std::filesystem;

struct output_job {
  std::string name;
  fs::path pcr, dat;
  bool set_flags = false;
  int rpa = 0, hkl = 0, fou = 0;
  std::vector<fs::path> extra = {};  // further files the job reads
};

inline const std::vector<output_job>& jobs() {
  static const fs::path data = fs::path(TEST_DATA_DIR) / "engine" / "outputs2";
  static const fs::path sic = fs::path(EXAMPLES_DIR) / "sic_zn" / "sic_zn.dat";
  static const fs::path al = fs::path(EXAMPLES_DIR) / "al2o3_neutron";
  static const fs::path micro = fs::path(TEST_DATA_DIR) / "engine" / "micro_job";
  static const fs::path mag = fs::path(TEST_DATA_DIR) / "engine" / "mag_job";
  static const std::vector<output_job> j{
      {"sic_zn_cif", data / "sic_zn_cif.pcr", sic},
      {"sic_zn_aniso", data / "sic_zn_aniso.pcr", sic},
      {"sic_zn_shelx", data / "sic_zn_shelx.pcr", sic},
      {"sic_zn_seq", data / "sic_zn_shelx.pcr", sic, true, -2, 0, 0},
      {"al2o3", al / "al2o3.pcr", al / "al2o3.dat", true, -1, -2, 2},
      {"micro_maps", data / "micro_maps.pcr", micro / "micro.dat", false, 0, 0, 0, {micro / "micro.irf"}},
      {"sic_zn", fs::path(EXAMPLES_DIR) / "sic_zn" / "sic_zn.pcr", sic, true, -1, 0, 0},
      {"mnf2", mag / "mnf2.pcr", mag / "mnf2.dat", true, -1, 0, 0},
  };
  return j;
}

inline const output_job& job(const std::string& name) {
  for (const auto& j : jobs())
    if (j.name == name) return j;
  throw std::runtime_error("no output job " + name);
}

// The job's control file (its output flags set) and data file, named after
// the job, in the current directory.
inline void prepare_job(const output_job& j) {
  std::vector<std::string> lines = run_control_test::read_lines(j.pcr);
  for (size_t i = 0; j.set_flags && i + 1 < lines.size(); ++i) {
    if (lines[i].rfind("!Ipr Ppl", 0) != 0) continue;
    std::istringstream w(lines[i + 1]);
    std::vector<int> f;
    for (int v; w >> v;) f.push_back(v);
    f.at(11) = j.rpa;
    f.at(13) = j.hkl;
    f.at(14) = j.fou;
    std::string l;
    for (int v : f) l += crystlib::fortran_format::write("(i4)", {v});
    lines[i + 1] = l;
    break;
  }
  std::ofstream o(j.name + ".pcr");
  for (const auto& l : lines) o << l << "\n";
  o.close();
  fs::copy_file(j.dat, j.name + ".dat", fs::copy_options::overwrite_existing);
  for (const auto& e : j.extra) fs::copy_file(e, e.filename(), fs::copy_options::overwrite_existing);
}

}  // namespace outputs_jobs
