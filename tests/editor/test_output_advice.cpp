// The messages of files the editor cannot write in a folder the user may not
// write: each names the file and says what to do. The saves run in a child
// that is not the superuser, so that the folder refuses them.
#include <functional>

#include "as_unprivileged.h"
#include "dialogs_support.h"
#include "editor/scrivel_irf.h"

namespace {

using namespace dialogs_test;
namespace st = scrivel::scrivel_templates;

using OutputAdvice = Dialogs;

// The message boxes the script backend showed, one a line.
std::string boxes() {
  std::string out;
  for (const std::string& l : platform::script::log())
    if (l.find("message_box") != std::string::npos) out += l + "\n";
  return out;
}

TEST_F(OutputAdvice, SavesInAReadOnlyFolderSayWhatToDo) {
  ASSERT_TRUE(open_copy(fs::path(EXAMPLES_DIR) / "sic_zn" / "sic_zn.pcr"));
  st::irf_record rec;
  rec.irf_title = "Test instrument";
  rec.irf_ireso = 1;
  rec.ich_jobt = 1, rec.irf_jobt = 1;
  rec.ich_wave = 1, rec.irf_wave = {1.54056f, 1.54439f, 0.5f};
  rec.ich_uvw = 1, rec.n_uvw = 1;
  rec.irf_uvw[0] = {0.0132f, -0.0212f, 0.01425f, 0.0f, 0.0523f, 0.00112f};
  const std::string folder_advice =
      " (the folder " + dir.path().string() + " cannot be written: run in a folder you may write)";
  const std::string file_advice = " (the file " + (dir.path() / "job.pcr").string() +
                                  " is read-only: make it writable or run in another folder)";
  struct row {
    const char* what;
    std::string file;  // in the scratch folder
    std::string advice;
    std::function<void()> save;
  };
  // The control file is there already, the user's own to read only; the
  // resolution file is new.
  const std::vector<row> rows = {
      {"control file", "job.pcr", file_advice, [] { si::save_pcrfile(); }},
      {"resolution file", "inst.irf", folder_advice,
       [&] {
         winteracter::wdialogload(305);
         st::fill_irf_dialog(rec, rec.irf_ireso);
         st::save_irf_file((dir.path() / "inst").string());
         winteracter::wdialogunload(305);
       }},
  };
  const std::string before = [&] {
    std::ifstream in(dir.path() / "job.pcr");
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
  }();
  const auto writes = fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write;
  fs::permissions(dir.path() / "job.pcr", writes, fs::perm_options::remove);
  fs::permissions(dir.path(), writes, fs::perm_options::remove);
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    const std::string shown = run_as_unprivileged([&] {
      script::clear_log();
      script::add_answers({"ok", "ok"});
      r.save();
      return boxes();
    });
    EXPECT_NE(shown.find("Error writing file: " + (dir.path() / r.file).string()), std::string::npos) << shown;
    EXPECT_NE(shown.find(r.advice), std::string::npos) << shown;
  }
  fs::permissions(dir.path(), fs::perms::owner_all, fs::perm_options::add);
  std::ifstream in(dir.path() / "job.pcr");
  std::ostringstream now;
  now << in.rdbuf();
  EXPECT_EQ(now.str(), before);
  EXPECT_FALSE(fs::exists(dir.path() / "inst.irf"));
}

}  // namespace
