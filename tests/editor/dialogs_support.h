// Helpers of the tests of the editor's section dialogs: a scratch folder
// holding a copy of a control file with its companions, the model read
// from it, and the control file the write sequence makes of the model.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "editor/resources.h"
#include "test_temp.h"
#include "editor/scrivel_files.h"
#include "editor/scrivel_patterns.h"
#include "editor/scrivel_par_win.h"
#include "engine/dfinou.h"
#include "editor_test_support.h"
#include "platform/kit/backends.h"
#include "platform/kit/kit.h"
#include "platform/script/script.h"
#include "platform/winteracter/winteracter.h"
#include "test_pcr_phase_support.h"

namespace dialogs_test {

namespace fs = std::filesystem;
namespace si = scrivel::scrivel_initialize;
namespace ti = engine::tessival_inout;
namespace tp = engine::tessival_params;
namespace script = platform::script;
using winteracter::Disabled;
using winteracter::Enabled;

// The control files of the fixtures that the dialog tests open most.
inline const fs::path pcr_fixtures = fs::path(TEST_DATA_DIR) / "engine" / "pcr";
inline const fs::path four_file = pcr_fixtures / "four_patterns_multi.pcr";
inline const fs::path single_file = pcr_fixtures / "xray_cw_single.pcr";

using editor_test::corpus;
using editor_test::logged;

inline std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  for (std::string l; std::getline(in, l);) out.push_back(l);
  return out;
}

// The lines that differ between two texts of the same length, or all of
// the longer one's extra lines.
inline std::vector<std::string> changed_lines(const std::string& a, const std::string& b) {
  const auto la = lines_of(a), lb = lines_of(b);
  std::vector<std::string> out;
  for (size_t i = 0; i < std::max(la.size(), lb.size()); ++i) {
    const std::string x = i < la.size() ? la[i] : "", y = i < lb.size() ? lb[i] : "";
    if (x != y) out.push_back(x + " => " + y);
  }
  return out;
}

// The script backend, with the fields of every form as last shown kept
// for the tests (the form is gone once its dialog closes).
class watching_backend final : public platform::kit::backend {
 public:
  using backend = platform::kit::backend;
  watching_backend() : b_(platform::kit::make_script_backend()) {}
  static std::map<std::pair<int, int>, platform::kit::form_field>& seen() {
    static std::map<std::pair<int, int>, platform::kit::form_field> s;
    return s;
  }
  std::string name() const override { return b_->name(); }
  void screen_size(int& w, int& h) override { b_->screen_size(w, h); }
  void client_size(const platform::kit::window& w, int& a, int& b) override { b_->client_size(w, a, b); }
  void window_created(platform::kit::window& w) override { b_->window_created(w); }
  void window_destroyed(int h) override { b_->window_destroyed(h); }
  void window_changed(platform::kit::window& w, change c) override { b_->window_changed(w, c); }
  int message_box(const std::string& t, const std::string& c, int s) override { return b_->message_box(t, c, s); }
  int dialog(platform::kit::dialog_request& r) override { return b_->dialog(r); }
  void dialog_closed(int h) override { b_->dialog_closed(h); }
  void dialog_items_changed(int h) override { b_->dialog_items_changed(h); }
  bool file_dialog(platform::kit::file_request& r) override { return b_->file_dialog(r); }
  std::string read_line(platform::kit::window& w) override { return b_->read_line(w); }
  platform::kit::colour choose_colour(const std::string& t, platform::kit::colour c) override {
    return b_->choose_colour(t, c);
  }
  bool choose_font(const std::string& t, platform::kit::font_spec& f) override { return b_->choose_font(t, f); }
  platform::kit::message next_message(bool wait) override { return b_->next_message(wait); }
  void process_pending() override { b_->process_pending(); }
  void start_timer(int h) override { b_->start_timer(h); }
  bool screenshot(int w, const std::string& f) override { return b_->screenshot(w, f); }
  void form_show(platform::kit::form& f) override { keep_tree(f); }
  void form_update(platform::kit::form& f, int) override { keep(f); }

 private:
  static void keep(platform::kit::form& f) {
    for (const auto& x : f.fields) seen()[{f.id, x.id}] = x;
  }
  static void keep_tree(platform::kit::form& f) {
    keep(f);
    for (const auto& x : f.fields)
      for (int p : x.pages)
        if (platform::kit::form* g = platform::kit::find_form(p)) keep_tree(*g);
  }
  std::unique_ptr<backend> b_;
};

struct Dialogs : ::testing::Test {
  // The field as the dialog showed it last.
  static platform::kit::form_field shown(int form, int field) { return watching_backend::seen()[{form, field}]; }
  void SetUp() override {
    platform::kit::shutdown();
    platform::kit::install(std::make_unique<watching_backend>());
    watching_backend::seen().clear();
    winteracter::set_resources(scrivel::resources());
    scrivel::scrivel_par_win::var_sep = "/";
    scrivel::scrivel_par_win::var_manual = "/manual/";
    old_dir = fs::current_path();
  }
  void TearDown() override {
    si::model_loaded = false;
    si::close_pcrfile();
    fs::current_path(old_dir);
    script::uninstall();
  }
  // Opens the Patterns dialog, moves to pattern p, gives the answers (a
  // pattern dialog's button and its answers) and ends with OK.
  static void in_pattern(int p, const std::vector<std::string>& answers) {
    std::vector<std::string> s(static_cast<size_t>(p - 1), "button 1140");
    s.insert(s.end(), answers.begin(), answers.end());
    s.push_back("ok");
    script::add_answers(s);
    scrivel::scrivel_patterns::info_patterns();
    EXPECT_EQ(script::answers_left(), 0u);
  }
  // Copies a control file (with the other files of its folder) into the
  // scratch folder as job.pcr and reads it; false when the editor refuses it.
  bool open_copy(const fs::path& src, const std::string& code = "job") {
    for (const auto& e : fs::directory_iterator(src.parent_path()))
      if (e.is_regular_file() && e.path().extension() != ".pcr")
        fs::copy_file(e.path(), dir.path() / e.path().filename(), fs::copy_options::overwrite_existing);
    fs::copy_file(src, dir.path() / (code + ".pcr"), fs::copy_options::overwrite_existing);
    fs::current_path(dir.path());
    ti::FILENAM = (dir.path() / code).string();
    script::add_answers({"ok", "ok", "ok", "ok"});
    const bool ok = si::read_pcrfile();
    platform::kit::kit().script.clear();
    script::clear_log();
    return ok;
  }
  // The control file the model gives now (the write sequence's text).
  static std::string saved_text() {
    std::vector<std::string> lines;
    std::string why;
    EXPECT_TRUE(si::write_sequence_text(lines, why)) << why;
    std::string t;
    for (const auto& l : lines) t += l + "\n";
    return t;
  }
  // Saves the model and reads it back through the engine's reader.
  void save_and_reread() {
    ASSERT_TRUE(si::save_pcrfile());
    script::add_answers({"ok", "ok"});
    const bool ok = si::read_pcrfile();
    platform::kit::kit().script.clear();
    if (!ok)
      for (const auto& l : script::log())
        if (l.find("message_box") != std::string::npos) ADD_FAILURE() << l;
    ASSERT_TRUE(ok);
  }
  // Every control file of the corpus that the editor reads, opened in turn:
  // walk(src) gives the answers and opens the dialogs, every answer is taken,
  // and the control file the model then gives is the one it gave before
  // (unless walk returns false). The count of the files read.
  template <class Walk>
  int walk_corpus(Walk walk) {
    int read = 0;
    for (const fs::path& src : editor_test::corpus()) {
      if (!open_copy(src)) continue;
      ++read;
      const std::string before = saved_text();
      const bool unchanged = walk(src);
      EXPECT_EQ(script::answers_left(), 0u) << src;
      const auto diff = changed_lines(before, saved_text());
      if (unchanged) {
        EXPECT_TRUE(diff.empty()) << src << ": " << (diff.empty() ? "" : diff.front());
      }
      script::clear_log();
      si::close_pcrfile();
    }
    return read;
  }
  pcr_phase_test::scratch_dir dir{"scrivel_dialogs_"};
  fs::path old_dir;
};

}  // namespace dialogs_test
