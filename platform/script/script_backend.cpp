// The headless backend: every answer comes from the script queue, every call
// goes to the log (written by the kit's callers), and an empty queue where an
// answer is needed is an error that names the call.
#include <cstdlib>

#include "platform/kit/backends.h"

namespace platform::kit {

namespace {

// Stands in for a real screen of fixed size, so that window sizes come out the same on every run.
// Questions put to the user are turned into a call text, which names the request in errors, and an
// answer taken from the queue and checked for its form. Calls that would only change pixels do
// nothing.
constexpr int screen_w = 1280, screen_h = 1024;

class script_backend final : public backend {
 public:
  std::string name() const override { return "script"; }
  void screen_size(int& w, int& h) override {
    w = screen_w;
    h = screen_h;
  }
  // Rounds the window's fractions to whole pixels: a width of 0.5 gives 640, a height of 0.1 gives
  // 102 (102.4 rounded). A window of size 0 still reports 1 by 1, so a caller dividing by the size
  // never meets zero.
  void client_size(const window& w, int& width, int& height) override {
    width = static_cast<int>(w.width * screen_w + 0.5);
    height = static_cast<int>(w.height * screen_h + 0.5);
    if (width < 1) width = 1;
    if (height < 1) height = 1;
  }
  void window_created(window&) override {}
  void window_destroyed(int) override {}
  void window_changed(window&, change) override {}
  int message_box(const std::string&, const std::string& caption, int style) override {
    const std::string call = "message_box " + quote_text(caption);
    int code = answer_message_box(style, call);
    if (code < 0) throw script_error("script: no answer left for " + call);
    return code;
  }
  int dialog(dialog_request& req) override {
    // A modeless dialog returns before any answer is asked for, so opening one takes nothing from
    // the queue here.
    if (req.modeless) return 0;
    int code = answer_dialog(req, {});
    if (code < 0) throw script_error("script: no answer left for dialog_box " + quote_text(req.title));
    return code;
  }
  void dialog_closed(int) override {}
  void dialog_items_changed(int) override {}
  bool file_dialog(file_request& req) override {
    const std::string call = std::string(req.save ? "get_save_file_name " : "get_open_file_name ") + quote_text(req.title);
    const std::string line = take_answer(call, *this);
    auto w = split_words(line);
    if (w[0] == "cancel") return false;
    // The word count is tested as well, so "file" without a path is an error rather than an empty
    // name.
    if (w[0] != "file" || w.size() < 2) throw script_error("script: " + call + " expects file or cancel, got: " + line);
    // The rest of the line is the path, blanks included (quotes optional).
    req.name = rest_of_line(line, 1);
    return true;
  }
  std::string read_line(window& w) override {
    const std::string call = "read_scroll_line " + std::to_string(w.handle);
    // Tested before take_answer, so a window the script closes yields an empty text without this
    // call asking for a line.
    if (script_closes(w)) return {};
    const std::string line = take_answer(call, *this);
    // The word must be exactly "line": "line abc" gives "abc", "line" alone gives an empty text,
    // and "lines" is refused.
    if (line.rfind("line", 0) != 0 || (line.size() > 4 && line[4] != ' '))
      throw script_error("script: " + call + " expects a line, got: " + line);
    return line.size() > 5 ? line.substr(5) : std::string();
  }
  colour choose_colour(const std::string& title, colour) override {
    const std::string call = "choose_color " + quote_text(title);
    return colour_answer(take_answer(call, *this), call);
  }
  bool choose_font(const std::string& title, font_spec& f) override {
    const std::string call = "choose_font " + quote_text(title);
    return font_answer(take_answer(call, *this), call, f);
  }
  message next_message(bool wait) override {
    message m = script_message("the message loop", *this, wait);
    // Without wait, an empty result is normal and is handed back; with wait, it throws, since no
    // user could ever supply the event.
    if (m.kind == msg_kind::none && wait) throw script_error("script: no event left for the message loop");
    return m;
  }
  void process_pending() override {}
  void start_timer(int) override {}
  // Nothing to print on: the kit's log line stands for the page.
  bool print_text(const std::vector<std::string>&, bool, int, const std::string&) override { return true; }
  bool screenshot(int window, const std::string& file) override {
    log("screenshot " + std::to_string(window) + " " + quote_text(file) + " skipped: no pixels in the script backend");
    return false;
  }

};

}  // namespace

std::unique_ptr<backend> make_script_backend() { return std::make_unique<script_backend>(); }

}  // namespace platform::kit
