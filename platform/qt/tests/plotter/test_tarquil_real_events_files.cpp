// tarquil's plot files and graphic exports driven as a user drives them, in
// this process on the Qt backend on the bundled example's measured pattern:
// the plot saved from the File menu as a .tgf plot graphics file or as a
// .tqr plot file (the name typed into the file dialog), then opened again
// from the File menu, what the plotter then holds set against what it held
// before the save; the plot exported as HPGL (after the page's orientation)
// and as a bitmap, the viewer declined, the files read; the open commands
// cancelled, or given a file that cannot be opened or read, leave the plot
// shown as it was.
#include <gtest/gtest.h>

#include <QAction>
#include <QImage>
#include <QMessageBox>
#include <sys/stat.h>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <vector>

#include "platform/qt/tests/plotter/tarquil_dialog_play.h"

namespace {

using namespace tarquil_dialog_play;

// What the plotter holds of its first pattern and of the plot: the count of
// patterns and points, the first, middle and last points, the range drawn.
std::string plot_state() {
  std::ostringstream o;
  o << "patterns " << tp::Npat << " points " << tp::nombre_de_points(1);
  const int n = tp::nombre_de_points(1);
  for (int i : {1, n / 2, n})
    if (i >= 1) o << " (" << tp::X(i, 1) << "," << tp::Y(i, 1) << ")";
  o << " x " << tp::first_X << ".." << tp::last_X;
  return o.str();
}

// The question of the viewer after an export: declined (its text kept).
player::step no_viewer(seen_t& s) {
  return {"no viewer", [&s] {
            QWidget* m = qt_input::modal_titled("Tarquil");
            if (!m || !qt_input::button(m, "NO")) return false;
            s["question"] = box_text(m);
            return qt_input::click_modal_button("NO");
          }};
}

// The steps that follow the save command chosen from the menu bar: the
// state of the plot kept as seen["before"], the file named, then the file
// opened again with the menu command `open`.
std::vector<player::step> save_then_open(seen_t& s, QStringList open, std::string file) {
  auto watch = std::make_shared<QMetaObject::Connection>();
  return {{"the state before, the file named", [&s, file] {
             if (!qt_input::modal()) return false;
             s["before"] = plot_state();
             return qt_input::choose_file(QString::fromStdString(file));
           }},
          {"the open command", [&s, open, file] {
             if (qt_input::modal() || !fs::exists(file)) return false;
             s["written"] = "yes";
             return qt_input::choose_menu(qt_input::main_window(), open);
           }},
          // The plot shown stays until the file is chosen: the store is
          // emptied for it only then (the reset grays Zoom until the file
          // is drawn), so the wait is for Zoom grayed and enabled again.
          {"the file chosen", [&s, file, watch] {
             QAction* zoom = qt_input::action(qt_input::main_window(), "Zoom");
             if (!zoom) return false;
             if (!*watch)
               *watch = QObject::connect(zoom, &QAction::changed, zoom, [&s, zoom] {
                 if (!zoom->isEnabled()) s["reset seen"] = "yes";
               });
             return qt_input::choose_file((fs::current_path() / file).string().c_str());
           }},
          {"the file read and drawn", [&s, watch] {
             QAction* zoom = qt_input::action(qt_input::main_window(), "Zoom");
             const bool drawn = s["reset seen"] == "yes" && zoom && zoom->isEnabled() && !qt_input::modal() &&
                                tp::Npat > 0 && tp::reading_data_box == 0;
             if (drawn) QObject::disconnect(*watch);
             return drawn;
           }}};
}

// Each box that refuses a file answered in turn, its texts (as "[title]
// text") joined as seen["box"], the test's folder written as ".", until the
// boxes are gone and no data are being read.
player::step boxes_answered(seen_t& s) {
  return {"the boxes", [&s, answered = 0]() mutable {
            QWidget* m = qt_input::modal();
            // Past the last box, the plot shown (a file the reader refused is
            // followed by the profile shown before, read again) drawn.
            if (!m) return answered > 0 && tarquil_open_play::plot_drawn();
            if (!qobject_cast<QMessageBox*>(m)) return false;
            QString text = QString::fromStdString("[" + m->windowTitle().toStdString() + "] " + box_text(m));
            s["box"] += (answered++ ? " " : "") +
                        text.replace(QString::fromStdString(fs::current_path().string()), ".").toStdString();
            qt_input::click_modal_button("OK");
            return false;
          }};
}

// In the format dialog of Open Rietveld/profile file: Cancel, or the PRF
// format taken and `file` (made by `make` in the current folder) named in
// the file dialog, and the boxes that refuse it read (as seen["box"]) and
// answered.
std::vector<player::step> profile_not_opened(seen_t& s, std::function<void(const fs::path&)> make, std::string file) {
  std::vector<player::step> steps = {
      {"the state before, the format dialog", [&s, make, file] {
         QWidget* d = qt_input::modal_titled("Format of Rietveld data file");
         if (!d || !item(d, 4)) return false;
         if (!make) return qt_input::click_modal_button("Cancel");
         make(fs::current_path() / file);
         qt_input::click(item(d, 4));
         qt_input::click(qt_input::button(d, "OK"));
         return true;
       }}};
  if (!make) return steps;
  steps.push_back({"the file dialog", [file] { return qt_input::choose_file((fs::current_path() / file).string().c_str()); }});
  steps.push_back(boxes_answered(s));
  return steps;
}

// In the file dialog of an open command that asks for its file first:
// Cancel, or `file` (made by `make` in the current folder) named and the
// boxes that refuse it read and answered.
std::vector<player::step> file_not_opened(seen_t& s, std::function<void(const fs::path&)> make, std::string file) {
  std::vector<player::step> steps = {{"the file dialog", [make, file] {
                                        QWidget* d = qt_input::modal();
                                        if (!d || !d->inherits("QFileDialog")) return false;
                                        if (!make) return qt_input::click_modal_button("Cancel");
                                        make(fs::current_path() / file);
                                        return qt_input::choose_file((fs::current_path() / file).string().c_str());
                                      }}};
  if (make) steps.push_back(boxes_answered(s));
  return steps;
}

// What the plotter holds of the plot, whether it is a profile file's, and
// whether it is drawn in the window.
void shown(seen_t& s) {
  s["shown"] = plot_state() + (tp::prf_plot && tp::profile_file_plot ? " prf" : " not prf");
  s["drawn"] = tarquil_open_play::plot_drawn() ? "yes" : "no";
}
// The example's profile file as tarquil shows it when started on it.
const char* const example_profile =
    "patterns 4 points 4001 (20.0131,49) (59.9931,55) (100.013,29) x 20.0131..100.013 prf";

// The steps of an open command that does not open its file: Cancel when
// `make` is empty, else `file` made by `make` and named, its boxes answered.
using not_opened_steps = std::vector<player::step> (*)(seen_t&, std::function<void(const fs::path&)>, std::string);

// The open command of that menu cancelled: the plot shown as it was.
dialog_case open_cancelled(const char* name, QStringList menu, not_opened_steps not_opened) {
  return {name,
          std::move(menu),
          "",
          [not_opened](seen_t& s) { return not_opened(s, {}, ""); },
          shown,
          {{"shown", example_profile}, {"drawn", "yes"}}};
}

// The open command of that menu given `file`, a named pipe: the box names
// it, the plot is shown as it was.
dialog_case pipe_refused(const char* name, QStringList menu, not_opened_steps not_opened, std::string file) {
  const std::string named = "./" + file;
  return {name,
          std::move(menu),
          "",
          [not_opened, file](seen_t& s) {
            return not_opened(s, [](const fs::path& f) { ::mkfifo(f.c_str(), 0600); }, file);
          },
          shown,
          {{"shown", example_profile},
           {"drawn", "yes"},
           {"box", "[Error opening a file:] ! ERROR OPENING THE " + named + " FILE ! " + named +
                       ": not a regular file (a named pipe, a device or a socket)"}}};
}

class TarquilFiles : public ::testing::TestWithParam<dialog_case> {};

TEST_P(TarquilFiles, WrittenFromTheMenuAndReadBack) { play(GetParam()); }

INSTANTIATE_TEST_SUITE_P(
    Files, TarquilFiles,
    ::testing::Values(
        // The plot graphics file holds the curves themselves: read back,
        // the plotter holds the same points and draws the same range.
        dialog_case{"tgf_round_trip",
                    {"File", "save graphics as", "Save as .Tgf file"},
                    "",
                    [](seen_t& s) { return save_then_open(s, {"File", "open .Tgf file"}, "plot.tgf"); },
                    [](seen_t& s) {
                      s["same"] = plot_state() == s["before"] ? "yes" : plot_state() + " for " + s["before"];
                      s["tgf loaded"] = tp::file_.TGF ? "yes" : "no";
                    },
                    {{"written", "yes"}, {"same", "yes"}, {"tgf loaded", "yes"}},
                    true},
        // The plot file names the data file, which it reads again.
        dialog_case{"tqr_round_trip",
                    {"File", "save graphics as", "Save as .Tqr file"},
                    "",
                    [](seen_t& s) { return save_then_open(s, {"File", "open .Tqr file"}, "plot.tqr"); },
                    [](seen_t& s) {
                      s["same"] = plot_state() == s["before"] ? "yes" : plot_state() + " for " + s["before"];
                      // The pattern read again from the data file the plot file names.
                      s["data file"] = fs::path(tp::data_file(1).name).filename().string();
                    },
                    {{"written", "yes"}, {"same", "yes"}, {"data file", "sic_zn.dat"}},
                    true},
        // HPGL: the orientation asked first, then the file: pen moves and
        // draws of the plot, the page ended.
        dialog_case{"hpgl",
                    {"File", "Export graphics", "export as HPGL file"},
                    "Orientation",
                    [](seen_t& s) {
                      return std::vector<player::step>{
                          click_item(s, "Orientation", {1, 2}, 2, "OK"),
                          {"the file named", [] { return qt_input::choose_file("plot.hgl"); }}, no_viewer(s)};
                    },
                    [](seen_t& s) {
                      std::ifstream in("plot.hgl");
                      std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
                      s["starts"] = all.substr(0, 3);
                      s["draws"] = all.find("PD") != std::string::npos && all.find("PU") != std::string::npos ? "yes"
                                                                                                            : "no";
                    },
                    {{"starts", "IN;"}, {"draws", "yes"}, {"question", "Launch the HGL viewer ?"}},
                    true},
        // The bitmap: the main window's plot as a picture of its size, not
        // of one colour.
        dialog_case{"bmp",
                    {"File", "Export graphics", "export as BMP file"},
                    "",
                    [](seen_t& s) {
                      return std::vector<player::step>{
                          {"the file named", [&s] {
                             QWidget* canvas = qt_input::main_window()->findChild<QWidget*>("drawing");
                             if (canvas) s["size"] = num(canvas->width()) + "x" + num(canvas->height());
                             return qt_input::choose_file("plot.bmp");
                           }},
                          no_viewer(s)};
                    },
                    [](seen_t& s) {
                      QImage image("plot.bmp", "BMP");
                      s["read"] = image.isNull() ? "no" : "yes";
                      s["picture size"] = num(image.width()) + "x" + num(image.height());
                      bool colours = false;
                      for (int y = 0; y < image.height() && !colours; y += 7)
                        for (int x = 0; x < image.width() && !colours; x += 7)
                          colours = image.pixel(x, y) != image.pixel(0, 0);
                      s["one colour"] = colours ? "no" : "yes";
                      s["same size"] = s["picture size"] == s["size"] ? "yes" : s["picture size"] + " for " + s["size"];
                    },
                    {{"read", "yes"}, {"one colour", "no"}, {"same size", "yes"}},
                    true},
        // A profile file that is not opened leaves the plot shown as it
        // was: the format dialog cancelled, a file that cannot be opened
        // (a named pipe, named in the box).
        open_cancelled("profile_open_cancelled", {"File", "Open Rietveld/profile file"}, profile_not_opened),
        pipe_refused("profile_file_that_cannot_be_opened", {"File", "Open Rietveld/profile file"},
                     profile_not_opened, "pipe.prf"),
        dialog_case{"profile_file_that_does_not_read",
                    {"File", "Open Rietveld/profile file"},
                    "",
                    [](seen_t& s) {
                      return profile_not_opened(
                          s, [](const fs::path& f) { std::ofstream(f) << "not a profile file\n1 2 3\n"; }, "bad.prf");
                    },
                    shown,
                    {{"shown", example_profile},
                     {"drawn", "yes"},
                     {"box", "[Warning! ./bad.prf, line 2] Error reading the ./bad.prf PRF file (IPL2=+/- 3) "
                             "[./bad.prf, line 2] Problem reading the data file: erronueous format ?"}}},
        // The profile file under a name with blanks and a leading '-', in a
        // folder with blanks and a quote (typed into the file dialog as a
        // user types them): read and shown as under its own name.
        dialog_case{"profile_file_of_an_odd_name",
                    {"File", "Open Rietveld/profile file"},
                    "",
                    [](seen_t&) {
                      const fs::path odd = fs::current_path() / "results of the year's end" / "-sic zn 2.prf";
                      fs::create_directories(odd.parent_path());
                      fs::copy_file("sic_zn.prf", odd);
                      std::vector<player::step> steps =
                          tarquil_open_play::format_and_file_steps("Format of Rietveld data file", 4, odd);
                      // The example's plot is shown before: the new file's, drawn.
                      steps.push_back({"drawn", [] {
                                         return fs::path(tp::data_file(1).name).filename() == "-sic zn 2.prf" &&
                                                tarquil_open_play::plot_drawn();
                                       }});
                      return steps;
                    },
                    [](seen_t& s) {
                      shown(s);
                      s["name"] = fs::path(tp::data_file(1).name).filename().string();
                    },
                    {{"shown", example_profile}, {"drawn", "yes"}, {"name", "-sic zn 2.prf"}}},
        // The commands that ask for their file first leave the plot shown
        // when their file dialog is cancelled or the file named cannot be
        // opened (a named pipe, named in the box).
        open_cancelled("buffer_open_cancelled", {"File", "open Buffer file"}, file_not_opened),
        open_cancelled("tqr_open_cancelled", {"File", "open .Tqr file"}, file_not_opened),
        open_cancelled("tgf_open_cancelled", {"File", "open .Tgf file"}, file_not_opened),
        open_cancelled("mic_open_cancelled", {"File", "Open Microstructural file", "Open ZV_MIC file"},
                       file_not_opened),
        pipe_refused("tgf_file_that_cannot_be_opened", {"File", "open .Tgf file"}, file_not_opened, "pipe.tgf")),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
