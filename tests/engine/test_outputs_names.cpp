// Phase names in the fixed-width name fields of the end-of-run files: a
// name longer than its field is cut between the letters of a UTF-8 name and
// padded to the field, so every file stays valid UTF-8 and the columns after
// the name stay where their layout puts them. The names put a two-byte
// letter across the end of each field width the writers use (15 in the
// reflection file, 20 in a profile-matching phase's file, 30 in the Fourier
// file, the listing and the structure CIF, 40 in the summary, 70 in the
// listing's phase heading), and across the 164 characters the control
// file's reader keeps of a name (the scene file and the rewritten control
// file hold it whole).
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "crystlib/ftext.h"
#include "test_run_control_support.h"

namespace {

namespace fs = std::filesystem;
namespace rc = run_control_test;

// The first line of text that is not valid UTF-8 (1-based), 0 when all are.
size_t first_broken_line(const std::string& text) {
  size_t line = 1;
  for (size_t i = 0; i < text.size();) {
    const auto c = static_cast<unsigned char>(text[i]);
    size_t len = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 0;
    if (len == 0 || i + len > text.size()) return line;
    for (size_t k = 1; k < len; ++k)
      if ((static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80) return line;
    if (c == '\n') ++line;
    i += len;
  }
  return 0;
}

// Copies the job's files into the current folder, with the phase name line
// `old_name` replaced by `name` and, when given, the line after the output
// header replaced by `flags`.
void prepare(const fs::path& from, const std::string& code, const std::string& old_name,
             const std::string& name, const std::string& flags) {
  for (const auto& e : fs::directory_iterator(from))
    if (e.is_regular_file()) fs::copy_file(e.path(), e.path().filename(), fs::copy_options::overwrite_existing);
  std::vector<std::string> lines = rc::read_lines(code + ".pcr");
  bool renamed = false;
  for (size_t i = 0; i < lines.size(); ++i) {
    if (crystlib::rtrim(lines[i]) == old_name) {
      lines[i] = name;
      renamed = true;
    }
    if (!flags.empty() && lines[i].rfind("!Ipr Ppl Ioc Mat Pcr", 0) == 0 && i + 1 < lines.size()) lines[i + 1] = flags;
  }
  ASSERT_TRUE(renamed) << old_name;
  std::ofstream out(code + ".pcr", std::ios::binary);
  for (const auto& l : lines) out << l << '\n';
}

// The first line of a file that begins with `start`.
std::string line_starting(const std::string& file, const std::string& start) {
  for (const auto& l : rc::read_lines(file))
    if (l.rfind(start, 0) == 0) return l;
  return {};
}

// The name as a field of width w holds it: cut between letters, padded.
std::string field(const std::string& name, size_t w) { return crystlib::pad(crystlib::cut_letters(name, w), w); }

TEST(OutputsNames, PhaseNameFieldsCutBetweenLettersAndKeepTheirColumns) {
  struct job_case {
    const char* dir;     // folder of the job
    const char* code;    // control-file code
    const char* old;     // its phase name
    size_t ascii;        // letters before the two-byte one
    const char* flags;   // output line (empty: as the job has it)
  };
  // Ipr 2 (the phase's .sub), Rpa -1 (CIF), Sym 1, Hkl 1, Fou 1.
  const std::string al2o3 = std::string(EXAMPLES_DIR) + "/al2o3_neutron";
  const std::string lebail = std::string(TEST_DATA_DIR) + "/engine/lebail_job";
  const char* out_flags = "   2   0   1   0   1   0   0   0   0   1  10  -1   1   1   1   0   0";
  const job_case cases[] = {
      {al2o3.c_str(), "al2o3", "Corundum", 14, out_flags},
      {lebail.c_str(), "lebail", "Known intensities", 19, ""},
      {al2o3.c_str(), "al2o3", "Corundum", 29, out_flags},
      {al2o3.c_str(), "al2o3", "Corundum", 39, out_flags},
      {al2o3.c_str(), "al2o3", "Corundum", 69, out_flags},
      // Past the 164 characters the control file's reader keeps of a name.
      {al2o3.c_str(), "al2o3", "Corundum", 163, out_flags},
  };
  for (const job_case& c : cases) {
    SCOPED_TRACE(std::string(c.code) + " with " + std::to_string(c.ascii) + " letters before the first two-byte one");
    rc::scratch_dir dir(rc::test_scratch_name("names_") + "_" + std::to_string(c.ascii));
    const std::string name = std::string(c.ascii, 'C') + "\xCE\xB1\xCE\xB2 Korund";
    prepare(c.dir, c.code, c.old, name, c.flags);
    ASSERT_EQ(rc::run_tessicon({c.code}, "run.log"), 0) << rc::read_file("run.log");
    // Every file of the run is valid UTF-8 (the data file is the job's own).
    int files = 0;
    for (const auto& e : fs::directory_iterator(dir.path())) {
      const std::string f = e.path().filename().string();
      if (f == std::string(c.code) + ".dat" || f == "run.log") continue;
      ++files;
      EXPECT_EQ(first_broken_line(rc::read_file(e.path())), 0u) << f;
    }
    EXPECT_GT(files, 3);
    const std::string code = c.code;
    if (code == "lebail") {
      // The profile-matching phase's reflection file (A20), which the engine
      // reads back: the cell follows the name in its columns.
      EXPECT_EQ(line_starting("lebail1.hkl", " Pattern#"),
                " Pattern#  1 Phase No:   1 " + field(name, 20) +
                    " Lambda:  1.540600 CELL:     6.0000    6.0000    7.3000   90.0000   90.0000   90.0000");
      continue;
    }
    // The reflection file (A15), the Fourier file (A30), the listing (A30
    // and A70), the summary (A40), the structure CIF's data block.
    EXPECT_EQ(line_starting("al2o3.hkl", ">Phase no.:").substr(0, 16 + 15 + 7),
              ">Phase no.:   1 " + field(name, 15) + "     63");
    EXPECT_EQ(line_starting("al2o3.fou", " Phase no.:"), " Phase no.:   1 " + field(name, 30));
    const std::string out = rc::read_file("al2o3.out");
    EXPECT_NE(out.find(" Pattern#  1 Phase No:   1 Phase name: " + field(name, 30)), std::string::npos);
    EXPECT_NE(out.find(" => Phase  1 Name: " + field(name, 70)), std::string::npos);
    EXPECT_EQ(line_starting("al2o3.sum", " => Phase No.  1 "), " => Phase No.  1 " + field(name, 40) + "R -3 c              ");
    // The phase's calculated pattern (A30 after its range).
    const std::string sub = rc::read_lines("al2o31.sub").at(0);
    EXPECT_EQ(sub.substr(sub.find("! Phase No:   1 ") + 16), field(name, 30));
    // (A CIF block name has no blanks: they become underscores.)
    std::string block = "data_" + crystlib::cut_letters(name, 30);
    for (char& ch : block)
      if (ch == ' ') ch = '_';
    EXPECT_EQ(crystlib::rtrim(line_starting("al2o3.cif", "data_C")), block);
  }
}

}  // namespace
