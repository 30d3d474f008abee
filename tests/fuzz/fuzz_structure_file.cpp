// Fuzz target of the whole-file structure readers: each input is written to
// a file on disk and read back by name as a CIF, a SHELX file and a keyword
// structure-input file, and into a molecular crystal (asked for with another
// case of its extension). Besides crashes, hangs and out-of-bounds accesses
// (AddressSanitizer), it checks what callers rely on: the lines handed back
// are the file's records whole, every count stays within its array, a group
// that was not built is reported before any atom is converted with it, and
// messages stay within 150 characters.
//
// Input: byte 0 chooses the phase or block number (0 for none, 1..22); the
// rest is the file.
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz_check.h"
#include "crystlib/ftext.h"
#include "crystlib/otl_io_formats.h"
#include "crystlib/units.h"

using namespace crystlib;
using namespace crystlib::io_formats;

namespace {


// The records of the text as the unit table reads them (split at line ends,
// a CR before a line end dropped, a byte-order mark before the first record
// dropped, no record after a final line end), kept without trailing blanks.
std::vector<std::string> records(std::string_view text) {
  std::vector<std::string> r;
  std::size_t p = 0;
  while (p < text.size()) {
    const std::size_t nl = std::min(text.find('\n', p), text.size());
    std::string l(text.substr(p, nl - p));
    if (!l.empty() && l.back() == '\r') l.pop_back();
    if (p == 0) units::drop_utf8_bom(l);
    r.push_back(rtrim(l));
    p = nl + 1;
  }
  return r;
}

void check_lines(const file_lines_type& lines, const std::vector<std::string>& want) {
  check(lines.nlines == lines.line.size());
  if (want.empty()) {
    check(err_form && lines.nlines == 0);
    return;
  }
  check(lines.nlines == static_cast<int>(want.size()));
  for (int i = 1; i <= lines.nlines; ++i) check(lines.line(i) == want[static_cast<std::size_t>(i - 1)]);
}

void check_atoms(const atom_set_type& a, const group_symmetry_type& g) {
  check(a.natoms >= 0 && a.natoms <= a.atom.size());
  if (!err_form && a.natoms > 0) {
    check(g.Multip >= 1);
    for (int i = 1; i <= a.natoms; ++i) check(a.atom(i).Mult >= 1 && !std::isnan(a.atom(i).Occ));
  }
}

void check_molecules(const molcrys_model_type& m) {
  check(m.NumFree >= 0 && m.NumFree == m.Atm.size());
  check(m.NumMol >= 0 && m.NumMol <= m.Mol.size() && m.Mol.size() <= m.NumMol + 1);
  for (int d = 1; d <= m.Mol.size(); ++d) {
    const molecular_crystals::mol_model_type& x = m.Mol(d);
    check(x.NumAtoms >= 0 && x.AtName.size() == x.NumAtoms && x.I_coor.size() == 3 * x.NumAtoms);
    if (d <= m.NumMol && x.EulerSet)
      for (int i = 1; i <= 3; ++i) check(std::isfinite(x.Angles(i)) && std::isfinite(x.EulerMat(i, i)));
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1 || size > 8192) return 0;
  static const std::string stem = (std::filesystem::temp_directory_path() /
                                   ("fuzz_structure_file_" + std::to_string(::getpid())))
                                      .string();
  const std::string path = stem + ".Ocf";
  const std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);
  std::ofstream(path, std::ios::binary | std::ios::trunc).write(text.data(), static_cast<std::streamsize>(text.size()));
  const std::vector<std::string> want = records(text);
  const std::optional<int> phase = data[0] % 23 == 0 ? std::nullopt : std::optional<int>(data[0] % 23);

  for (const char* mode : {"cif", "SHX", "ocf"}) {
    Cell_Type cell;
    group_symmetry_type g;
    atom_set_type a;
    job_header_type job;
    file_lines_type lines;
    readn_set_xtal_structure_split(path, cell, g, a, mode, phase, &job, &lines);
    check(err_mess_form.size() <= static_cast<std::size_t>(Len_Err_Mess_Form));
    check_lines(lines, want);
    check_atoms(a, g);
  }

  molcrys_model_type m;
  file_lines_type lines;
  readn_set_xtal_structure_molcr(stem + ".ocf", m, std::nullopt, phase, nullptr, &lines);
  check(err_mess_form.size() <= static_cast<std::size_t>(Len_Err_Mess_Form));
  check_lines(lines, want);
  check_molecules(m);
  if (!err_form && m.NumFree > 0) check(m.SpaceGroup.Multip >= 1);
  // Each input's file goes once it has been read and checked, so that a run
  // leaves no file in the temporary directory (a failed check aborts with it
  // in place, beside the input libFuzzer saves).
  std::error_code ec;
  std::filesystem::remove(path, ec);
  return 0;
}
