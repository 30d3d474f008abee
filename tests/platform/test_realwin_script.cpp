// The first windowing kit's calls on the script backend: each call with its
// answers and the log lines it must give, the values written back, and the
// errors of a script that runs out or does not fit the call.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "platform/kit/kit.h"
#include "platform/realwin/realwin.h"
#include "platform/script/script.h"
#include "test_temp.h"

namespace fs = std::filesystem;
using namespace realwin;
using platform::kit::script_error;
namespace script = platform::script;

namespace {

struct KitTest : ::testing::Test {
  void TearDown() override { script::uninstall(); }
  // The log lines that begin with prefix.
  static std::vector<std::string> lines(const std::string& prefix) {
    std::vector<std::string> r;
    for (const auto& l : script::log())
      if (l.rfind(prefix, 0) == 0) r.push_back(l);
    return r;
  }
  static bool has(const std::string& line) {
    for (const auto& l : script::log())
      if (l == line) return true;
    return false;
  }
};

// Every item kind of the continue and parameter dialogs.
std::vector<dialog_item> sample_items() {
  std::vector<dialog_item> it;
  set_dialog_item(it, 1, DLG_STATIC, "Continue refinement ?");
  set_dialog_item(it, 2, DLG_EDIT, "", "0.0             ");
  set_dialog_item(it, 3, DLG_CHECK, "Background", "", 0);
  set_dialog_item(it, 4, DLG_RADIO, "2theta", "", 1);
  set_dialog_item(it, 5, DLG_RADIO, "TOF", "", 0);
  set_dialog_item(it, 6, DLG_OK, "");
  set_dialog_item(it, 7, DLG_CANCEL, "");
  set_dialog_item(it, 8, DLG_PUSH, "Details");
  return it;
}

}  // namespace

TEST_F(KitTest, MessageBoxesAnswerWithTheirButtons) {
  struct row {
    int style;
    const char* answer;
    int code;
  };
  const row rows[] = {{0, "ok", IDOK}, {36, "yes", IDYES}, {36, "no", IDNO}, {48, "ok", IDOK}, {MB_OKCANCEL, "cancel", IDCANCEL}};
  for (const row& r : rows) {
    script::install({r.answer});
    EXPECT_EQ(message_box("Do you really want to quit GALDOR?", "Stop/Warning Box", r.style), r.code);
    EXPECT_TRUE(has("message_box \"Stop/Warning Box\" \"Do you really want to quit GALDOR?\" style " +
                    std::to_string(r.style) + " -> " + std::to_string(r.code)))
        << r.answer;
  }
  // An answer that is not one of the box's buttons, and an empty queue, name the call.
  script::install({"yes"});
  try {
    message_box("Refinement finished!", "Tessival");
    FAIL();
  } catch (const script_error& e) {
    EXPECT_NE(std::string(e.what()).find("message_box \"Tessival\""), std::string::npos);
  }
  script::install({});
  try {
    message_box("x", "Tessival");
    FAIL();
  } catch (const script_error& e) {
    EXPECT_EQ(std::string(e.what()), "script: no answer left for message_box \"Tessival\"");
  }
}

TEST_F(KitTest, DialogItemsAreWrittenBackOnClose) {
  script::install({"answer * 2 1.5", "answer * 3 1", "answer \"Cycle:  3\" 5 1", "button 6"});
  auto items = sample_items();
  EXPECT_EQ(dialog_box(items, "Cycle:  3"), IDOK);
  EXPECT_EQ(items[1].text, "1.5");
  EXPECT_EQ(items[2].state, 1);
  EXPECT_EQ(items[3].state, 0);  // the radio group keeps one button set
  EXPECT_EQ(items[4].state, 1);
  EXPECT_EQ(items[0].caption, "Continue refinement ?");
  EXPECT_EQ(items[5].caption, "OK");
  EXPECT_EQ(lines("dialog "), (std::vector<std::string>{"dialog \"Cycle:  3\" shown", "dialog \"Cycle:  3\" closed -> 1"}));
  EXPECT_TRUE(has("  item 2 kind 15 text \"1.5\""));
  EXPECT_TRUE(has("  item 5 kind 11 caption \"TOF\" state 1"));

  // Closing codes: Cancel, yes/no buttons, a push button without call-back.
  struct row {
    std::vector<std::string> answers;
    int code;
  };
  const row rows[] = {{{"cancel"}, IDCANCEL}, {{"button 7"}, IDCANCEL}, {{"button 8"}, PUSH_BASE + 8}};
  for (const row& r : rows) {
    script::install(r.answers);
    auto it = sample_items();
    EXPECT_EQ(dialog_box(it, "Tessival Refinement"), r.code) << r.answers[0];
  }
  std::vector<dialog_item> yn;
  set_dialog_item(yn, 1, DLG_STATIC, "Next Pattern ?");
  set_dialog_item(yn, 2, DLG_STATIC, "");
  set_dialog_item(yn, 3, DLG_YES, "");
  set_dialog_item(yn, 4, DLG_NO, "");
  script::install({"no"});
  EXPECT_EQ(dialog_box(yn, "Pattern:  2"), IDNO);
  EXPECT_EQ(yn[2].caption, "YES");

  // Errors: an item that is not there, a button the dialog lacks, an empty queue.
  for (const auto& bad : std::vector<std::vector<std::string>>{{"answer * 12 x"}, {"yes"}, {"answer * 2 1"}, {"menu 3"}, {"button 2"}}) {
    script::install(bad);
    auto it = sample_items();
    EXPECT_THROW(dialog_box(it, "Tessival Refinement"), script_error) << bad[0];
  }
}

TEST_F(KitTest, PushButtonCallBackRewritesItemsWhileOpen) {
  script::install({"button 8", "button 8", "ok"});
  auto items = sample_items();
  int calls = 0;
  items[7].callback = [&](int, std::vector<dialog_item>& its, int k) {
    ++calls;
    its[1].text = "call " + std::to_string(calls);
    EXPECT_EQ(k, 8);
    return 1;  // stays open
  };
  EXPECT_EQ(dialog_box(items, "Parameters"), IDOK);
  EXPECT_EQ(calls, 2);
  EXPECT_EQ(items[1].text, "call 2");
}

TEST_F(KitTest, FileDialogsGiveThePathAndMoveTheCurrentDirectory) {
  const fs::path dir = test_temp_path("kit_files");
  fs::create_directories(dir);
  std::ofstream(dir / "run1.pcr") << "x";
  const fs::path here = fs::current_path();
  script::install({"file " + (dir / "run1.pcr").string(), "cancel", "file out.xy"});
  std::string name;
  EXPECT_TRUE(get_open_file_name(name, "Select input PCR file:", "C:\\work\\", {{"PCR files", "*.PCR"}}));
  EXPECT_EQ(name, (dir / "run1.pcr").string());
  EXPECT_EQ(fs::current_path(), dir);
  fs::current_path(here);
  EXPECT_TRUE(has("file_open \"Select input PCR file:\" dir \"/work/\" filter \"PCR files\" \"*.PCR\" -> \"" +
                  (dir / "run1.pcr").string() + "\""));
  std::string other;
  EXPECT_FALSE(get_open_file_name(other, "Select data file:", "", {{"Data files", "*.dat; *.uxd"}}));
  EXPECT_EQ(other, "");
  std::string save = "peaks.xy";
  EXPECT_TRUE(get_save_file_name(save, "Save as", "", {{"XY files", "*.xy"}}));
  EXPECT_EQ(save, "out.xy");
  EXPECT_TRUE(has("file_save \"Save as\" dir \"\" name \"peaks.xy\" filter \"XY files\" \"*.xy\" -> \"out.xy\""));
  EXPECT_EQ(fs::current_path(), here);  // a save does not move it
}

TEST_F(KitTest, ScrollWindowsWriteLinesAndReadATypedLine) {
  script::install({"line   cyc run1 ab.dat 5 7   ", "line"});
  const int font = select_font("courier", 8);
  const int w = create_main_window({.title = "Tessival.2k_Multi_Pattern", .left = 0.15, .top = 0.07, .width = 0.70,
                                    .height = 0.42, .style = 0x6800, .font = font});
  EXPECT_TRUE(window_exists(w));
  write_scroll_line(w, "  ** PROGRAM Tessival.2k   ");
  write_scroll_line(w, "ignored", 0);
  write_scroll_line(w, "abcdef", 3);
  std::string text;
  read_scroll_line(w, text);
  EXPECT_EQ(text, "  cyc run1 ab.dat 5 7");
  read_scroll_line(w, text);
  EXPECT_EQ(text, "");
  EXPECT_EQ(lines("scroll "), (std::vector<std::string>{"scroll 1 \"  ** PROGRAM Tessival.2k\"", "scroll 1 \"\"",
                                                         "scroll 1 \"abc\""}));
  EXPECT_EQ(platform::kit::get(w, "test").lines.size(), 5u);
  EXPECT_TRUE(has("window 1 create main \"Tessival.2k_Multi_Pattern\" at 0.15 0.07 size 0.7 0.42 style 26624"));
  try {
    read_scroll_line(w, text);
    FAIL();
  } catch (const script_error& e) {
    EXPECT_EQ(std::string(e.what()), "script: no answer left for read_scroll_line 1");
  }
  destroy_window(w);
  EXPECT_FALSE(window_exists(w));
  // A window the user has closed takes later lines and drawing without failing.
  write_scroll_line(w, "after the close");
  end_autopaint(start_autopaint(w));
  EXPECT_TRUE(has("write_scroll_line: no window 1"));
}

// A window closed while it waits for a typed line: the read ends with no
// line, the window's close procedure decides whether it goes, and reads from
// a window that went give empty lines at once. A close of another window is
// not an answer to the read.
TEST_F(KitTest, AWindowClosedWhileItWaitsForALineEndsTheRead) {
  script::install({"line 14", "close 2", "close main", "line kept", "close 2", "line after"});
  int asked = 0;
  const int w = create_main_window({.title = "Tarquil", .width = 0.5, .height = 0.5,
                                    .close = [&](int) { return ++asked > 1 ? 1 : 0; }});
  const int prompt = create_window({.title = "Space group infos (sg.out):", .width = 0.6, .height = 0.3,
                                    .style = 0x6800});
  ASSERT_EQ(prompt, 2);
  std::string text;
  read_scroll_line(prompt, text);
  EXPECT_EQ(text, "14");
  read_scroll_line(prompt, text);
  EXPECT_EQ(text, "");
  EXPECT_FALSE(window_exists(prompt));
  EXPECT_TRUE(has("read_scroll_line 2 -> closed"));
  read_scroll_line(prompt, text);
  EXPECT_EQ(text, "");
  // The main window's close procedure keeps it the first time.
  text = "x";
  read_scroll_line(w, text);
  EXPECT_EQ(text, "");
  EXPECT_EQ(asked, 1);
  EXPECT_TRUE(window_exists(w));
  read_scroll_line(w, text);
  EXPECT_EQ(text, "kept");
  // "close 2" names a window that is gone: the line waited for is not its answer.
  EXPECT_THROW(read_scroll_line(w, text), script_error);
}

TEST_F(KitTest, DrawingGoesIntoTheRetainedList) {
  script::install({});
  const int w = create_window({.title = "Tessival Refinement for pattern #  1", .left = 0.15, .top = 0.47,
                               .width = 0.70, .height = 0.53});
  int s = start_autopaint(w);
  new_pen(s, rgb(192, 192, 192));
  draw_rectangle(s, 0.10, 0.00, 0.90, 0.03);
  new_brush(s, rgb(192, 192, 192));
  draw_rectangle(s, 0.10, 0.00, 0.42, 0.03, true);
  new_pen(s, rgb(0, 0, 0), 0.003);
  move_to(s, 0.15, 0.85);
  draw_line(s, 0.85, 0.85);       // from the current position
  draw_line(s, 0.85, 0.15);       // continues from there
  draw_line(s, 10, 20, 30, 40);   // pixels
  draw_circle(s, 0.5, 0.5, 0.003, true);
  write_text(s, " 3/10", 0.92, 0.005);
  write_text(s, "Intensity (a.u.)", 0.05, 0.5, rgb(255, 0, 0), 0, 90.0);
  write_text(s, "first line", rgb(0, 0, 255));
  write_text(s, "second line   ");
  end_autopaint(s);
  const std::vector<std::string> expect = {
      "draw 1 ops 15",
      "draw 1 pen rgb(192,192,192) width 0",
      "draw 1 rectangle 0.1 0 0.9 0.03",
      "draw 1 brush rgb(192,192,192)",
      "draw 1 filled_rectangle 0.1 0 0.42 0.03",
      "draw 1 pen rgb(0,0,0) width 0.003",
      "draw 1 line 0.15 0.85 0.85 0.85",
      "draw 1 line 0.85 0.85 0.85 0.15",
      "draw 1 line 10 20 30 40 px",
      "draw 1 filled_circle 0.5 0.5 0.003",
      "draw 1 text 0.92 0.005 \" 3/10\"",
      "draw 1 text_colour rgb(255,0,0)",
      "draw 1 text 0.05 0.5 \"Intensity (a.u.)\" angle 90",
      "draw 1 text_colour rgb(0,0,255)",
      "draw 1 text_line \"first line\"",
      "draw 1 text_line \"second line\"",
  };
  EXPECT_EQ(lines("draw "), expect);
  // Restarting empties the list.
  script::clear_log();
  s = restart_autopaint(w);
  new_font(s, "Times new Roman", 14, true);
  end_autopaint(s);
  EXPECT_EQ(lines("draw "), (std::vector<std::string>{"draw 1 ops 1", "draw 1 font \"Times new Roman\" 14 bold"}));
  EXPECT_EQ(platform::kit::installed_face("Times new Roman"), "Liberation Serif");
  EXPECT_EQ(platform::kit::installed_face("Symbol"), "Standard Symbols PS");
}

TEST_F(KitTest, StatusBarsMenusAndToolBars) {
  script::install({});
  status_bar bar;
  set_status_item(bar, 1, STATUS_TIME, 0.15, "");
  set_status_item(bar, 3, STATUS_USER_TEXT, 0.7, " ");
  std::vector<menu_item> file(2), menu(1);
  set_menu_item(file[0], "&Select files", "Select the files", 1101, MENU_GRAYED);
  set_menu_item(file[1], "E&xit", "Quit", ID_EXIT);
  set_menu_item(menu[0], "&File", "", 0, 0, file);
  std::vector<toolbar_item> tools(2);
  set_toolbar_item(tools[0], "", 1, 2001, 0, 0, "Zoom");
  set_toolbar_item(tools[1], "", 0, 0, TOOLBAR_SEPARATOR, 0, "");
  const int w = create_main_window({.title = "Periodic table", .width = 0.6, .height = 0.45, .cursor = load_cursor(IDC_ARROW),
                                    .menu = &menu, .status = &bar, .toolbar = &tools});
  set_status_item(bar, 3, "Hydrogen");
  set_status_bar(bar);
  EXPECT_EQ(bar[1].kind, 0);  // a field not seen before starts empty
  EXPECT_EQ(lines("status "), (std::vector<std::string>{"status 1 1 kind 4 portion 0.15 \"\"", "status 1 2 kind 0 portion 0 \"\"",
                                                         "status 1 3 kind 12 portion 0.7 \"Hydrogen\""}));
  EXPECT_EQ(menu_item_state(1101), MENU_GRAYED);
  update_menu_item(1101, MENU_CHECKED | 4 | 16);  // bits other than 1, 2 and 8 are dropped
  EXPECT_EQ(menu_item_state(1101), MENU_CHECKED);
  EXPECT_TRUE(has("menu 1101 state 8"));
  update_toolbar_item(2001, w, TOOLBAR_HIDDEN);
  EXPECT_TRUE(has("toolbar 2001 state 8"));
  EXPECT_TRUE(realwin_knows_command(ID_EXIT));
  EXPECT_FALSE(realwin_knows_command(1101));
}

TEST_F(KitTest, LoopDeliversCommandsMouseAndClose) {
  script::install({"menu 1101", "menu 1102", "mouse main 320 256 move", "mouse main 64 128 left",
                   "mouse main 5 5 right",  // not in the mask
                   "close main", "yes"});
  std::vector<int> commands;
  std::vector<std::tuple<int, double, double>> events;
  int closes = 0;
  int w = 0;
  w = create_main_window({.title = "Periodic table", .left = 0.2, .top = 0.01, .width = 0.5, .height = 0.5,
                          .close = [&](int win) {
                            ++closes;
                            return message_box("Do you really want to quit GALDOR?", "", 36) == IDNO ? 0 : 1;
                            (void)win;
                          },
                          .control = [&](int id) {
                            commands.push_back(id);
                            return id == 1101 ? 1 : 0;
                          }});
  capture_mouse_events(w, [&](int ev, int x, int y, int win) {
    double fx = 0, fy = 0;
    point_to_portion(win, x, y, fx, fy);
    events.emplace_back(ev, fx, fy);
    return 0;
  }, EVENT_LBUTTON_CLICK | EVENT_MOUSEMOVE);
  realwin_loop();
  EXPECT_EQ(commands, (std::vector<int>{1101, 1102}));
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(std::get<0>(events[0]), EVENT_MOUSEMOVE);
  EXPECT_DOUBLE_EQ(std::get<1>(events[0]), 0.5);  // 320 of 640 pixels
  EXPECT_DOUBLE_EQ(std::get<2>(events[0]), 0.5);  // 256 of 512
  EXPECT_EQ(std::get<0>(events[1]), EVENT_LBUTTON_CLICK);
  EXPECT_DOUBLE_EQ(std::get<1>(events[1]), 0.1);
  EXPECT_EQ(closes, 1);
  EXPECT_FALSE(window_exists(w));
  EXPECT_TRUE(has("mouse 1 4096 320 256"));
  EXPECT_EQ(script::answers_left(), 0u);
}

TEST_F(KitTest, ExitAndQuitCloseThroughTheCloseProcedure) {
  // The kit's Exit command, given back by the program's hook, asks the close
  // procedure; "no" keeps the window, and quit asks again.
  script::install({"menu 16385", "no", "quit", "yes"});
  int asked = 0;
  const int w = create_main_window({.title = "Tarquil", .width = 0.5, .height = 0.5,
                                    .close = [&](int) {
                                      ++asked;
                                      return message_box("Quit?", "Tarquil", 36) == IDYES ? 1 : 0;
                                    },
                                    .control = [](int) { return 0; }});
  const int child = create_window({.title = "Log file:", .width = 0.4, .height = 0.35, .style = 0x6800});
  realwin_loop();
  EXPECT_EQ(asked, 2);
  EXPECT_FALSE(window_exists(w));
  EXPECT_FALSE(window_exists(child));
  // An empty queue while the loop waits is an error, never a hang.
  script::install({});
  create_main_window({.title = "again", .width = 0.5, .height = 0.5});
  EXPECT_THROW(realwin_loop(), script_error);
}

// A script that ends with its quit and gives no answer to the program's quit
// question: the question is shown and answered Yes (OK in a box without Yes),
// and the program ends, as on the Qt backend.
TEST_F(KitTest, AQuitWithoutAnAnswerGoesThroughTheQuitQuestion) {
  struct question {
    int style, code;
  };
  for (const question q : {question{36, IDYES}, question{4, IDYES}, question{48, IDOK}}) {
    SCOPED_TRACE(q.style);
    script::install({"quit"});
    int answer = 0;
    const int w = create_main_window({.title = "Periodic table", .width = 0.5, .height = 0.5,
                                      .close = [&](int) {
                                        answer = message_box("Do you really want to quit GALDOR?", "", q.style);
                                        return answer == IDNO ? 0 : 1;
                                      }});
    realwin_loop();
    EXPECT_EQ(answer, q.code);
    EXPECT_FALSE(window_exists(w));
    EXPECT_TRUE(has("message_box \"\" \"Do you really want to quit GALDOR?\" style " + std::to_string(q.style) +
                    " -> " + std::to_string(q.code)));
  }
}

TEST_F(KitTest, ModelessDialogButtonActsWhenMessagesAreHandled) {
  script::install({"button 1"});
  std::vector<dialog_item> items;
  set_dialog_item(items, 1, DLG_PUSH, "Stop refinement");
  int stops = 0;
  items[0].callback = [&](int, std::vector<dialog_item>&, int) {
    ++stops;
    return 1;
  };
  EXPECT_EQ(dialog_box(items, "Tessival refinement", 0, 0.40, 0.01, 0, 0, 0, true), 0);
  EXPECT_EQ(stops, 0);
  process_messages();
  EXPECT_EQ(stops, 1);
  EXPECT_TRUE(has("dialog \"Tessival refinement\" shown modeless"));
  EXPECT_TRUE(has("press \"Tessival refinement\" 1"));
}

TEST_F(KitTest, ProgramsFilesAndTexts) {
  const fs::path dir = test_temp_path("kit_spawn");
  fs::create_directories(dir);
  script::install({});
  auto r = spawn(EXIT_HELPER, {"3", (dir / "o.txt").string()}, dir.string(), true);
  EXPECT_EQ(r.exit_status, 3);
  EXPECT_TRUE(has("spawn \"" + std::string(EXIT_HELPER) + "\" args [\"3\",\"" + (dir / "o.txt").string() + "\"] dir \"" +
                  dir.string() + "\" wait 1 -> started exit 3"));
  r = spawn("ito13", {"run.dat"});
  EXPECT_FALSE(r.started);
  EXPECT_TRUE(has("spawn \"ito13\" args [\"run.dat\"] dir \"\" wait 0 -> failed \"program not found: ito13\""));
  std::ofstream(dir / "a.sum") << "x";
  std::ofstream(dir / "a.out") << "x";
  EXPECT_TRUE(copy_file((dir / "a.out").string(), (dir / "b.out").string()));
  EXPECT_EQ(delete_file((dir / "a.*").string()), 2);
  EXPECT_EQ(list_directory((dir / "*").string()), (std::vector<std::string>{"b.out", "o.txt"}));
  std::string t = "Hello World 12";
  lower_case(t);
  EXPECT_EQ(t, "hello world 12");
  upper_case(t);
  EXPECT_EQ(t, "HELLO WORLD 12");
  std::ofstream(dir / "news.txt") << "line 1\nline 2\n";
  const int w = create_window({.title = "News", .width = 0.4, .height = 0.4});
  EXPECT_TRUE(show_file(w, (dir / "news.txt").string()));
  EXPECT_EQ(platform::kit::get(w, "test").lines, (std::vector<std::string>{"line 1", "line 2"}));
  EXPECT_FALSE(show_file(w, (dir / "none.txt").string()));
}

TEST_F(KitTest, ColourAndFontChoosers) {
  script::install({"colour 255 0 128", "cancel", "font \"Arial\" 12 bold", "cancel"});
  EXPECT_EQ(choose_color("Select color for background:"), rgb(255, 0, 128));
  EXPECT_EQ(choose_color("Select color for plot area:"), -1);
  const int f = choose_font("Legend font", 90.0);
  ASSERT_NE(f, 0);
  EXPECT_EQ(get_font_data(f).face, "Arial");
  EXPECT_EQ(get_font_data(f).size, 12);
  EXPECT_TRUE(get_font_data(f).bold);
  EXPECT_DOUBLE_EQ(get_font_data(f).angle, 90.0);
  EXPECT_EQ(choose_font("Legend font"), 0);
  // The plot selects its fonts before every pattern: one handle each.
  EXPECT_EQ(select_font("Times New Roman", 12), select_font("Times New Roman", 12));
  EXPECT_NE(select_font("Times New Roman", 12), select_font("Times New Roman", 14));
}

TEST_F(KitTest, TextWindowsTakeTheirMouseEventsAndLongAnswersAreCut) {
  script::install({"mouse 1 10 20 left", "mouse 1 10 20 move", "quit", "answer * 2 " + std::string(300, 'x'), "ok"});
  const int w = create_main_window({.title = "Select files", .width = 0.5, .height = 0.5, .style = WS_SCROLL_TEXT});
  std::vector<int> codes;
  capture_mouse_events(w, [&](int ev, int, int, int) {
    codes.push_back(ev);
    return 0;
  }, EVENT_TEXT_MARK);
  realwin_loop();
  EXPECT_EQ(codes, (std::vector<int>{EVENT_LBUTTON_CLICK, EVENT_MOUSEMOVE}));
  auto items = sample_items();
  EXPECT_EQ(dialog_box(items, "Names"), IDOK);
  EXPECT_EQ(items[1].text.size(), 256u);  // an edit field holds 256 characters
}

TEST_F(KitTest, HandlingMessagesLeavesAnswersForLaterCalls) {
  // A computation that handles pending messages between cycles takes the
  // events at the head of the script, never the answer of a later dialog.
  script::install({"timer", "yes", "button 7"});
  int ticks = 0;
  set_timer(100, [&] { ++ticks; });
  process_messages();
  EXPECT_EQ(ticks, 1);
  EXPECT_EQ(script::answers_left(), 2u);
  process_messages();
  EXPECT_EQ(message_box("Continue refinement ?", "Cycle:  1", MB_YESNO), IDYES);
  process_messages();  // "button 7" waits for the dialog it belongs to
  auto items = sample_items();
  EXPECT_EQ(dialog_box(items, "Next"), IDCANCEL);
}

// Submenus by caption, tool-bar positions (separators included) and the
// program's pictures by name.
TEST_F(KitTest, SubmenusToolBarPositionsAndPictures) {
  script::install({});
  std::vector<menu_item> save(1), file(2), menu(1);
  set_menu_item(save[0], "as XY", "", 1132, MENU_GRAYED);
  set_menu_item(file[0], "save data as ...", "Save data", 0, 0, save);
  set_menu_item(file[1], "E&xit", "Quit", ID_EXIT);
  set_menu_item(menu[0], "&File", "", 0, 0, file);
  std::vector<toolbar_item> tools(3);
  set_toolbar_item(tools[0], "left_stop", 0, 2001, 0, TOOLBAR_HIDDEN, "Left");
  set_toolbar_item(tools[1], "", 0, 0, TOOLBAR_SEPARATOR, 0, "");
  set_toolbar_item(tools[2], "std", 8, 101, 0, 0, "Open");
  const int w = create_main_window({.title = "Plotter", .width = 0.5, .height = 0.5, .menu = &menu, .toolbar = &tools});
  update_submenu_state("save data as ...", MENU_GRAYED | MENU_CHECKED);  // a submenu takes no check mark
  EXPECT_EQ(submenu_state("save data as ..."), MENU_GRAYED);
  EXPECT_TRUE(has("submenu \"save data as ...\" state 1"));
  EXPECT_EQ(menu_item_state(1132), MENU_GRAYED);  // its items keep their states
  EXPECT_EQ(submenu_state("no such submenu"), -1);
  update_toolbar_position(2, w, TOOLBAR_HIDDEN);
  update_toolbar_position(1, w, TOOLBAR_ENABLED);
  update_toolbar_position(9, w, TOOLBAR_ENABLED);  // beyond the bar: nothing
  EXPECT_EQ(platform::kit::find(w)->toolbar[1].state, TOOLBAR_HIDDEN);
  EXPECT_EQ(platform::kit::find(w)->toolbar[0].state, TOOLBAR_ENABLED);
  EXPECT_EQ(lines("toolbar position"), (std::vector<std::string>{"toolbar position 2 state 8", "toolbar position 1 state 4"}));
  // A picture given pixels is found by its name whatever the case; a name
  // without a picture still has a handle.
  const int h = register_picture("Left_Stop", 2, 1, {0xFF000000u, 0x00000000u});
  EXPECT_EQ(load_bitmap("left_stop"), h);
  ASSERT_NE(platform::kit::find_picture(h), nullptr);
  EXPECT_EQ(platform::kit::find_picture(h)->pixels.size(), 2u);
  const int other = load_icon("no_picture_icon");
  EXPECT_NE(other, h);
  EXPECT_TRUE(platform::kit::find_picture(other)->pixels.empty());
  // Pixels that do not fill the size are not taken.
  register_picture("no_picture_icon", 4, 4, {1u, 2u});
  EXPECT_TRUE(platform::kit::find_picture(other)->pixels.empty());
}

// A command that only grayed menu items carry, or an item inside a grayed
// submenu, is refused as a real window refuses it; a shown tool-bar button
// with the same command still sends it.
TEST_F(KitTest, GrayedMenuCommandsAreRefused) {
  script::install({"menu 1132", "menu 1101", "menu 2001", "menu 7"});
  std::vector<menu_item> save(1), file(2), menu(1);
  set_menu_item(save[0], "as XY", "", 1132);
  set_menu_item(file[0], "save data as ...", "", 0, MENU_GRAYED, save);
  set_menu_item(file[1], "&Select files", "", 1101, MENU_GRAYED);
  std::vector<menu_item> plot(1);
  set_menu_item(plot[0], "&Focus", "", 2001, MENU_GRAYED);
  set_menu_item(menu[0], "&File", "", 0, 0, file);
  menu.push_back({});
  set_menu_item(menu[1], "&Plot", "", 0, 0, plot);
  std::vector<toolbar_item> tools(1);
  set_toolbar_item(tools[0], "std", 10, 2001, 0, 0, "Focus");
  std::vector<int> seen;
  create_main_window({.title = "Plotter", .width = 0.5, .height = 0.5, .menu = &menu, .toolbar = &tools,
                      .control = [&](int id) {
                        seen.push_back(id);
                        return 1;
                      }});
  process_messages();
  EXPECT_EQ(seen, (std::vector<int>{2001, 7}));
  EXPECT_TRUE(has("command 1132 refused: grayed"));
  EXPECT_TRUE(has("command 1101 refused: grayed"));
}
