// morlinix run in this process on the Qt backend on the NaCl input and
// driven by real clicks. A whole run: Yes to the control-file question, a
// click on the fourth preset neutron diffractometer and OK, OK to each box
// that names a file written, then the final box's "Bye !". The control file
// written is a neutron one with the preset's resolution and wavelength;
// every box closes when it is answered and the program ends normally. Then
// runs that meet a file they cannot open, read back or write: each box's
// title and text, OK closing it, and what the run does after it.
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QLabel>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPointer>
#include <QRadioButton>
#include <QScreen>
#include <set>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>

#include "indexing/morlinix/morlinix_front.h"
#include "platform/qt/tests/indexing/real_window/indexer_play.h"
#include "platform/qt/tests/platform/qt_input.h"
#include "tests/platform/real_session.h"

namespace fs = std::filesystem;
using qt_input::player;

using qt_input::modal_titled;

using indexer_play::slurp;

namespace {

void write(const fs::path& p, const std::string& text) { std::ofstream(p) << text; }

// The number (from 1) of the line of text that holds position at.
int line_at(const std::string& text, std::size_t at) {
  return 1 + static_cast<int>(std::count(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(at), '\n'));
}

// Yes to the question whether to write a control file.
player::step yes_to_the_control_file() {
  return {"Yes to the control file", [] {
            QWidget* d = modal_titled("Win_MORLINIX");
            if (!d) return false;
            qt_input::click(qt_input::button(d, "Yes"));
            return true;
          }};
}

// The radio button `item` of the instrument dialog clicked (its text kept
// in *label where asked), then OK.
player::step instrument(const char* name, const char* item, QString* label = nullptr) {
  return {name, [item, label] {
            QWidget* d = modal_titled("Select your diffractometer:");
            auto* choice = d ? d->findChild<QRadioButton*>(item) : nullptr;
            if (!choice) return false;
            if (label) *label = choice->text().trimmed();
            qt_input::click(choice, QPoint(8, choice->height() / 2));
            qt_input::click(qt_input::button(d, "OK"));
            return true;
          }};
}

// OK to each box that follows (`seen` told of it first), until the final
// box, whose "Bye !" ends the play.
player::step ok_to_each_box_then_bye(const char* name, std::function<void(QWidget*)> seen) {
  return {name, [seen] {
            QWidget* d = qt_input::modal();
            if (!d) return false;
            if (QAbstractButton* bye = qt_input::button(d, "Bye !")) {
              qt_input::click(bye);
              return true;
            }
            if (QAbstractButton* ok = qt_input::button(d, "OK")) {
              seen(d);
              qt_input::click(ok);
            }
            return false;
          }};
}

// What the screen showed of the main window's text area while the
// diffractometer dialog waited.
struct text_seen {
  bool found = false;
  bool lines_kept = false;     // the search's lines still in the text area
  QRect looked_at;             // the part of the text area the dialog left uncovered
  int colours = 0;             // in the X server's pixels there
  double same_share = 0.0;     // of those pixels equal to the text area's own drawing
};

// The main window's text area looked at on the screen while the dialog
// waits: the dialog is dragged to the screen's lower right corner (where a
// user puts it to read the search), and the X server's pixels of the text
// area above and beside it are compared with the text area's own drawing,
// read again until they agree (the repaint reaches the server a little after
// the move), for three seconds at the most.
player::step look_at_the_text_under_the_dialog(text_seen& seen) {
  return {"the main window's text while the dialog waits", [&seen] {
            QWidget* d = modal_titled("Select your diffractometer:");
            QWidget* main = qt_input::window_titled("MORLINIX");
            if (!d || !main || !d->windowHandle() || !d->windowHandle()->isExposed()) return false;
            auto* text = main->findChild<QPlainTextEdit*>();
            if (!text || !text->isVisible()) return false;
            seen.found = true;
            seen.lines_kept = text->toPlainText().contains("CUBIC TEST") &&
                              text->toPlainText().contains("INTERESTING RESULT");
            const QRect room = QGuiApplication::primaryScreen()->availableGeometry();
            d->move(room.right() + 1 - d->frameGeometry().width(), room.bottom() + 1 - d->frameGeometry().height());
            QWidget* view = text->viewport();
            for (int tries = 0; tries < 30; ++tries) {
              QTest::qWait(tries == 0 ? 300 : 100);
              const QRect area(view->mapToGlobal(QPoint(0, 0)), view->size());
              // The rows above the dialog, or the whole area where the dialog
              // stands beside it.
              QRect open = area;
              const QRect over = d->frameGeometry();
              if (over.intersects(area)) open.setBottom(std::min(area.bottom(), over.top() - 1));
              seen.looked_at = open;
              if (open.height() < 20) break;
              const QImage screen = QGuiApplication::primaryScreen()
                                        ->grabWindow(0, open.x(), open.y(), open.width(), open.height())
                                        .toImage()
                                        .convertToFormat(QImage::Format_RGB32);
              const QImage own = view->grab(QRect(view->mapFromGlobal(open.topLeft()), open.size()))
                                     .toImage()
                                     .convertToFormat(QImage::Format_RGB32);
              std::set<QRgb> colours;
              long same = 0;
              for (int y = 0; y < std::min(screen.height(), own.height()); ++y)
                for (int x = 0; x < std::min(screen.width(), own.width()); ++x) {
                  colours.insert(screen.pixel(x, y));
                  same += screen.pixel(x, y) == own.pixel(x, y);
                }
              seen.colours = static_cast<int>(colours.size());
              seen.same_share = static_cast<double>(same) / (open.width() * open.height());
              if (seen.colours > 2 && seen.same_share > 0.98) break;
            }
            return true;
          }};
}

}  // namespace

// While the diffractometer dialog waits, the main window keeps the lines of
// the search and shows them: the text area is neither emptied nor left
// unpainted under the dialog's wait. (On a screen of 800 x 600 the dialog
// opens on the main window's corner and hides the text it has; the
// strip to its right is the empty end of the lines.)
TEST(MorlinixEvents, TheMainWindowShowsItsTextWhileTheDiffractometerDialogWaits) {
  real_session session("morlinix_events_text", {"TARQUIL", "TESSIVAL"});
  const fs::path& dir = session.dir();
  fs::copy_file(EXAMPLE_INPUT, dir / "nacl.INP");
  text_seen seen;
  player p(
      {
          yes_to_the_control_file(),
          look_at_the_text_under_the_dialog(seen),
          instrument("the conventional diffractometer, OK", "item2"),
          ok_to_each_box_then_bye("OK to each file box, Bye", [](QWidget*) {}),
      },
      qt_input::wind_down);
  const int status = indexing::morlinix::run("nacl.INP");
  EXPECT_EQ(p.failure(), "");
  EXPECT_EQ(status, 0);
  EXPECT_TRUE(seen.found);
  EXPECT_TRUE(seen.lines_kept);
  EXPECT_GE(seen.looked_at.height(), 20);
  EXPECT_GT(seen.colours, 2);
  EXPECT_GT(seen.same_share, 0.98);
  EXPECT_TRUE(fs::is_regular_file(dir / "nacl_morlin.pcr"));
}

TEST(MorlinixEvents, ANeutronPresetClickedReachesTheControlFile) {
  real_session session("morlinix_events", {"TARQUIL", "TESSIVAL"});
  const fs::path& dir = session.dir();
  fs::copy_file(EXAMPLE_INPUT, dir / "nacl.INP");

  QString preset_label;
  int file_boxes = 0;
  player p(
      {
          yes_to_the_control_file(),
          instrument("the fourth neutron preset, OK", "item9", &preset_label),
          // The boxes that name the files written, until the final box.
          ok_to_each_box_then_bye("OK to each file box, Bye", [&](QWidget*) { ++file_boxes; }),
      },
      qt_input::wind_down);
  const int status = indexing::morlinix::run("nacl.INP");
  EXPECT_EQ(p.failure(), "");
  EXPECT_EQ(status, 0);
  EXPECT_EQ(preset_label.toStdString().substr(preset_label.size() - 7), "l=1.59A");
  EXPECT_GE(file_boxes, 1);
  const std::string text = indexer_play::slurp(dir / "nacl_morlin.pcr");
  // A neutron job, the preset's U, V, W and its wavelength.
  const std::size_t job = text.find("!Job Npr");
  ASSERT_NE(job, std::string::npos) << text;
  EXPECT_EQ(text.substr(text.find('\n', job) + 1, 4), "   1") << text;
  EXPECT_NE(text.find("\n  0.0860 -0.2290  0.2540 "), std::string::npos) << text;
  EXPECT_NE(text.find("\n 1.590000 1.590000 "), std::string::npos) << text;
}

// The boxes of runs that meet a file they cannot use, answered by real clicks
// as they come: each box shows its title and text, OK closes it, and the run
// goes on to the next box and to the final box's words and status. A file
// changed while the instrument dialog is up is read back changed: the
// program reads its condensed results and listing again after the search.
TEST(MorlinixEvents, EveryRefusalBoxNamesItsFileAndTheRunGoesOn) {
  struct box_case {
    const char* name;
    std::string tail;                                     // the command line
    std::function<void(const fs::path&)> before, at_instrument;  // changes to the files
    std::function<std::vector<std::string>(const fs::path&)> boxes;  // "title|text" in order
    std::string end;                                      // the final box's words
    int status;
    std::vector<std::string> made, not_made;              // files after the run
  };
  auto cell_negative = [](const fs::path& dir) {
    std::string cnd = slurp(dir / "nacl.cnd");
    const std::size_t cycle = cnd.find("CYCLE RESULTS");
    ASSERT_NE(cycle, std::string::npos);
    const std::size_t a = cnd.find("5.64", cycle);
    ASSERT_NE(a, std::string::npos);
    cnd.replace(a, 4, "-5.6");
    write(dir / "nacl.cnd", cnd);
  };
  auto count_huge = [](const fs::path& dir) {
    std::string out = slurp(dir / "nacl.out");
    const std::size_t at = out.rfind("TOTAL NUMBER OF LINES =");
    ASSERT_NE(at, std::string::npos);
    out.replace(at + 23, 5, " 1e30");
    write(dir / "nacl.out", out);
  };
  const std::vector<box_case> cases = {
      {"an input that is not there", "none.INP", {}, {},
       [](const fs::path&) { return std::vector<std::string>{"Error opening the input file:|ERROR OPENING MORLIN INPUT FILE: none.INP"}; },
       "End of MORLINIX: error", 1, {}, {"none.out"}},
      {"a peak line that does not read", "nacl.INP",
       [](const fs::path& dir) {
         std::string in = slurp(dir / "nacl.INP");
         in.replace(in.find("45.447"), 6, "45.4x7");
         write(dir / "nacl.INP", in);
       },
       {},
       [](const fs::path& dir) {
         const std::string in = slurp(dir / "nacl.INP");
         return std::vector<std::string>{"MORLINIX|**ERROR** PROGRAM CONTROL CARD INVALID.\n nacl.INP, line " +
                                         std::to_string(line_at(in, in.find("45.4x7")) + 1) + ": ..."};
       },
       "End of MORLINIX: error", 1, {}, {"nacl_morlin.cry", "nacl_morlin.pcr", "nacl_morlin_cell.sum"}},
      {"a resolution file of the settings without its job", "nacl.INP",
       [](const fs::path& dir) {
         write(dir / "bad.irf", "a resolution file\nJOBT\n");
         write(dir / "cfg" / "morlinix.ini",
               "[TESSIVAL]\ncreate_PCR_input_file=y\nIRF_file=" + (dir / "bad.irf").string() +
                   "\n[CRYSFIRE]\ncreate_CRY_input_file=y\n");
       },
       {},
       [](const fs::path&) {
         // The file gives no resolution: the instrument is asked for.
         return std::vector<std::string>{"MORLINIX| !! JOBT item not defined !!",
                                         "File created:| ==> nacl_morlin.pcr file has been created",
                                         "File created:| ==> nacl_morlin.cry file has been created",
                                         "File created:| ==>> nacl_morlin_cell.sum file has been created"};
       },
       "Normal end of MORLINIX", 0, {"nacl_morlin.pcr", "nacl_morlin.cry", "nacl_morlin_cell.sum"}, {}},
      {"a listing that cannot be made", "nacl.INP", [](const fs::path& dir) { fs::create_directory(dir / "nacl.out"); },
       {}, [](const fs::path&) { return std::vector<std::string>{"Error opening an output file:| ! ERROR OPENING THE nacl.out FILE !"}; },
       "End of MORLINIX: error", 1, {}, {"nacl_morlin.cry", "nacl_morlin.pcr"}},
      {"background points out of range", "nacl.INP",
       [](const fs::path& dir) { write(dir / "nacl_background.xy", "20.0 100.0\n30.0 1.0e9\n"); }, {},
       [](const fs::path&) {
         return std::vector<std::string>{
             "Win_MORLINIX| Create PCR input file (profile matching mode)\n for Tessival?",
             "Error reading a file:|! ERROR READING THE nacl_background.xy FILE AT LINE  2! (a background point is not a finite number "
             "below 1.0E8)"};
       },
       "End of MORLINIX: error", 1, {}, {"nacl_morlin.pcr", "nacl_morlin.cry", "nacl_morlin_cell.sum"}},
      {"a condensed cell refused when read back", "nacl.INP", {}, cell_negative,
       [](const fs::path& dir) {
         const std::string cnd = slurp(dir / "nacl.cnd");
         const int cycle = line_at(cnd, cnd.find("CYCLE RESULTS"));
         return std::vector<std::string>{
             "Win_MORLINIX| Create PCR input file (profile matching mode)\n for Tessival?",
             "MORLINIX|! ERROR READING THE nacl.cnd FILE AT LINES " + std::to_string(cycle + 8) + " TO " +
                 std::to_string(cycle + 10) + "! (a cell length is not between 0 and 1000 A)",
             "MORLINIX:|No solution has been found !"};
       },
       "Normal end of MORLINIX", 0, {}, {"nacl_morlin.pcr", "nacl_morlin.cry", "nacl_morlin_cell.sum"}},
      {"a listing block refused when read back", "nacl.INP", {}, count_huge,
       [](const fs::path& dir) {
         const std::string out = slurp(dir / "nacl.out");
         return std::vector<std::string>{
             "Win_MORLINIX| Create PCR input file (profile matching mode)\n for Tessival?",
             "File created:| ==> nacl_morlin.pcr file has been created", "File created:| ==> nacl_morlin.cry file has been created",
             "MORLINIX|! ERROR READING THE nacl.out FILE AT LINE " +
                 std::to_string(line_at(out, out.rfind("TOTAL NUMBER OF LINES ="))) +
                 "! (the solution's values are out of range)"};
       },
       "Normal end of MORLINIX", 0, {"nacl_morlin.pcr", "nacl_morlin.cry", "nacl_morlin_cell.sum"}, {}},
      {"a cell file that cannot be written", "nacl.INP",
       [](const fs::path& dir) { fs::create_directory(dir / "nacl_morlin.cry"); }, {},
       [](const fs::path&) {
         return std::vector<std::string>{
             "Win_MORLINIX| Create PCR input file (profile matching mode)\n for Tessival?",
             "File created:| ==> nacl_morlin.pcr file has been created", "Error writing a file:| ! ERROR WRITING THE nacl_morlin.cry FILE ! ..."};
       },
       "Normal end of MORLINIX", 0, {"nacl_morlin.pcr"}, {"nacl_morlin_cell.sum"}},
  };
  for (const box_case& c : cases) {
    SCOPED_TRACE(c.name);
    real_session session("morlinix_boxes", {"TARQUIL", "TESSIVAL"});
    const fs::path& dir = session.dir();
    fs::copy_file(EXAMPLE_INPUT, dir / "nacl.INP");
    if (c.before) c.before(dir);
    std::vector<std::string> shown;
    std::string end;
    bool closed = true;
    player p(
        {
            {"every box answered, Bye", [&] {
               QWidget* d = qt_input::modal();
               if (!d) return false;
               if (d->windowTitle() == "MORLINIX program") {
                 auto* words = d->findChild<QLabel*>("item1");
                 if (!words) return false;
                 end = words->text().toStdString();
                 qt_input::click(qt_input::button(d, "Bye !"));
                 return true;
               }
               if (d->windowTitle().trimmed() == "Select your diffractometer:") {
                 auto* preset = d->findChild<QRadioButton*>("item9");
                 if (!preset) return false;
                 if (c.at_instrument) c.at_instrument(dir);
                 qt_input::click(preset, QPoint(8, preset->height() / 2));
                 qt_input::click(qt_input::button(d, "OK"));
                 return false;
               }
               auto* box = qobject_cast<QMessageBox*>(d);
               if (!box) return false;
               shown.push_back(box->windowTitle().trimmed().toStdString() + "|" + box->text().toStdString());
               QPointer<QWidget> was(box);
               qt_input::click(qt_input::button(box, box->windowTitle().trimmed() == "Win_MORLINIX" ? "Yes" : "OK"));
               closed = closed && (!was || !was->isVisible());
               return false;
             }},
        },
        qt_input::wind_down);
    const int status = indexing::morlinix::run(c.tail);
    EXPECT_EQ(p.failure(), "");
    EXPECT_EQ(status, c.status);
    EXPECT_EQ(end, c.end);
    EXPECT_TRUE(closed);
    std::vector<std::string> want = c.boxes(dir);
    // A text ending in "..." stands for any text it begins (a system's
    // reason, a message of the search told elsewhere).
    for (std::size_t i = 0; i < want.size() && i < shown.size(); ++i)
      if (want[i].size() > 3 && want[i].compare(want[i].size() - 3, 3, "...") == 0 &&
          shown[i].rfind(want[i].substr(0, want[i].size() - 3), 0) == 0)
        shown[i] = want[i];
    EXPECT_EQ(shown, want);
    for (const std::string& f : c.made) EXPECT_TRUE(fs::is_regular_file(dir / f)) << f;
    for (const std::string& f : c.not_made) EXPECT_FALSE(fs::is_regular_file(dir / f)) << f;
  }
}

// A resolution file chosen in another folder through "Read IRF file": the
// file dialog makes that folder current, and the run's files are still read
// back and written in the run's own folder (the condensed results were looked
// for beside the resolution file: "No solution has been found !", and neither
// the control file nor the CRY file was written). A file that gives no
// resolution is named in a box, and no control file is written.
TEST(MorlinixEvents, AResolutionFileFromAnotherFolderLeavesTheRunsFilesInItsFolder) {
  struct irf_case {
    const char* name;
    std::string irf;                 // the resolution file's text
    bool control_file;               // a control file written
    std::string first_box;           // the first box after the file dialog ("%s": the file's path)
  };
  const std::vector<irf_case> cases = {
      {"a resolution file", "a resolution file\nJOBT xray\nWAVE 1.5406 1.5444 0.5\n0.004 -0.002 0.003 0.0 0.0 0.0\n",
       true, " ==> nacl_morlin.pcr file has been created"},
      {"a file without resolution", "a resolution file\nJOBT xray\n", false, " ! ERROR READING THE %s FILE !"},
  };
  for (const irf_case& c : cases) {
    SCOPED_TRACE(c.name);
    real_session session("morlinix_events_irf", {"TARQUIL", "TESSIVAL"});
    const fs::path& dir = session.dir();
    fs::copy_file(EXAMPLE_INPUT, dir / "nacl.INP");
    const fs::path other = dir / "resolution files";
    fs::create_directories(other);
    write(other / "d1b.IRF", c.irf);

    std::vector<std::string> boxes;
    player p(
        {
            yes_to_the_control_file(),
            instrument("Read IRF file, OK", "item11"),
            {"the resolution file in the file dialog",
             [&] { return qt_input::choose_file((other / "d1b.IRF").string().c_str()); }},
            ok_to_each_box_then_bye("OK to each box, Bye",
                                    [&](QWidget* d) {
                                      if (auto* box = qobject_cast<QMessageBox*>(d))
                                        boxes.push_back(box->text().toStdString());
                                    }),
        },
        qt_input::wind_down);
    const int status = indexing::morlinix::run("nacl.INP");
    EXPECT_EQ(p.failure(), "");
    EXPECT_EQ(status, 0);
    std::string first = c.first_box;
    if (const std::size_t at = first.find("%s"); at != std::string::npos) first.replace(at, 2, (other / "d1b.IRF").string());
    ASSERT_FALSE(boxes.empty());
    EXPECT_EQ(boxes.front(), first);
    for (const std::string& b : boxes) EXPECT_EQ(b.find("No solution"), std::string::npos) << b;
    EXPECT_EQ(fs::exists(dir / "nacl_morlin.pcr"), c.control_file);
    for (const char* f : {"nacl_morlin.cry", "nacl_morlin_cell.sum"}) EXPECT_TRUE(fs::exists(dir / f)) << f;
    for (const char* f : {"nacl_morlin.pcr", "nacl_morlin.cry", "nacl_morlin_cell.sum", "nacl.cnd"})
      EXPECT_FALSE(fs::exists(other / f)) << f;
    // The control file takes the chosen file's resolution.
    if (c.control_file) {
      EXPECT_NE(slurp(dir / "nacl_morlin.pcr").find("0.0040"), std::string::npos);
    }
  }
}
