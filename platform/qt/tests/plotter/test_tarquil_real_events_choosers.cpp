// tarquil's colour, font and marker choosers, run in this process on the Qt
// backend on the engine's profile file of the bundled example and answered
// as a user answers them: the command chosen from the menu bar, the colour
// typed into the colour chooser's HTML field, the size typed into the font
// chooser, a marker's radio button clicked and its size typed or stepped,
// OK or Cancel pressed. What the plotter then holds (the curves' records, the
// colours of the plot, the legend's font) is read once the choosers are gone.
#include <gtest/gtest.h>

#include <QColorDialog>
#include <QFontDialog>
#include <QIntValidator>
#include <QLineEdit>

#include "platform/kit/kit.h"
#include "platform/qt/tests/plotter/tarquil_dialog_play.h"

namespace {

using namespace tarquil_dialog_play;
namespace plot = tarquil::tqr_plot;

// The HTML field of a colour chooser ("#rrggbb").
QLineEdit* html_field(QWidget* d) {
  for (QLineEdit* e : d->findChildren<QLineEdit*>())
    if (e->isVisible() && e->text().startsWith('#') && !qobject_cast<QAbstractSpinBox*>(e->parentWidget())) return e;
  return nullptr;
}

std::string hex(int rgb) {
  return QColor(rgb & 255, (rgb >> 8) & 255, (rgb >> 16) & 255).name().toStdString();
}

std::string curve_colours() {
  std::string s;
  for (int i = 1; i <= 4; ++i) s += "[" + hex(plot::pattern_record(i).color) + "]";
  return s;
}

// A colour chooser answered: the colour typed into its HTML field and OK,
// or Cancel when the answer is empty.
void answer_colour(QWidget* d, QLineEdit* html, const QString& answer) {
  if (answer.isEmpty()) {
    qt_input::click(qt_input::button(d, "Cancel"));
    return;
  }
  qt_input::type(html, answer);
  qt_input::click(qt_input::button(d, "OK"));
}

// The colour chooser answered in turn for each curve: answers[k] is the
// colour typed into the k-th chooser before OK, or "" for Cancel. The title
// and the colour each chooser opens with are kept in seen.
player::step each_colour(seen_t& seen, std::vector<QString> answers) {
  return {"the colour chooser of each curve", [&seen, answers, k = std::size_t{0}]() mutable {
            auto* d = qobject_cast<QColorDialog*>(qt_input::modal());
            if (!d) return k >= answers.size();
            QLineEdit* html = html_field(d);
            if (!html) return false;
            if (k == 0) seen["before"] = curve_colours();
            seen["titles"] += "[" + d->windowTitle().toStdString() + "]";
            seen["opened at"] += "[" + d->currentColor().name().toStdString() + "]";
            const QString answer = k < answers.size() ? answers[k] : QString();
            ++k;
            answer_colour(d, html, answer);
            return false;
          }};
}

// One colour chooser of the title given (any title when it is empty: the
// chooser then shows one of its own), answered with a colour (or Cancel
// when it is empty); the colour it opens at is kept as seen["opened at"],
// what `before` reads then as seen["before"].
player::step one_colour(seen_t& seen, QString title, QString answer, std::function<std::string()> before = {}) {
  return {"the colour chooser", [&seen, title, answer, before] {
            auto* d = qobject_cast<QColorDialog*>(qt_input::modal());
            if (!d || (!title.isEmpty() && d->windowTitle() != title)) return false;
            QLineEdit* html = html_field(d);
            if (!html) return false;
            seen["opened at"] = d->currentColor().name().toStdString();
            if (before) seen["before"] = before();
            answer_colour(d, html, answer);
            return true;
          }};
}

// The size field of a font chooser (the line edit that takes whole numbers).
QLineEdit* size_field(QWidget* d) {
  for (QLineEdit* e : d->findChildren<QLineEdit*>())
    if (e->isVisible() && qobject_cast<const QIntValidator*>(e->validator())) return e;
  return nullptr;
}

class TarquilChoosers : public ::testing::TestWithParam<dialog_case> {};

TEST_P(TarquilChoosers, OpenedFromTheMenuAnsweredAsAUserDoes) { play(GetParam()); }

// What a marker dialog does: the radio of marker k clicked (0: none), the
// size typed (or, when it is "up", the up arrow pressed twice), OK or Cancel.
struct marker_answer {
  int marker;
  QString size;
  const char* button;
};

std::string markers() {
  std::string s;
  for (int i = 1; i <= 4; ++i)
    s += "[" + num(plot::pattern_record(i).type) + " " + num(plot::pattern_record(i).size) + "]";
  return s;
}

player::step each_marker(seen_t& seen, std::vector<marker_answer> answers) {
  return {"the marker dialog of each curve", [&seen, answers, k = std::size_t{0}]() mutable {
            QWidget* d = qt_input::modal();
            if (!d) return k >= answers.size();
            QWidget* size = item(d, 11);
            if (!size || k >= answers.size()) return false;
            if (k == 0) {
              for (int i : {1, 2, 5, 9, 10, 11}) seen["open" + std::to_string(i)] = shown(d, i);
              seen["before"] = markers();
            }
            seen["titles"] += "[" + d->windowTitle().toStdString() + "]";
            const marker_answer& a = answers[k++];
            if (a.marker) qt_input::click(item(d, a.marker + 1));
            if (a.size == "up") {
              qt_input::click(size);
              QTest::keyClick(size, Qt::Key_Up);
              QTest::keyClick(size, Qt::Key_Up);
              seen["stepped"] = shown(d, 11);
            } else if (!a.size.isEmpty()) {
              qt_input::type(size, a.size);
              seen["typed"] += "[" + shown(d, 11) + "]";
            }
            qt_input::click(qt_input::button(d, a.button));
            return false;
          }};
}

INSTANTIATE_TEST_SUITE_P(
    Choosers, TarquilChoosers,
    ::testing::Values(
        // The colour of each curve of the profile: one chooser per curve, each
        // opened at the curve's colour; a cancelled one leaves its curve.
        dialog_case{"curve_colours",
                    {"Options", "Patterns Colors"},
                    "",
                    [](seen_t& s) {
                      return std::vector<player::step>{each_colour(s, {"#ff0000", "", "#00ff00", "#0000ff"})};
                    },
                    [](seen_t& s) {
                      std::string b = s["before"];
                      s["after"] = curve_colours();
                      // The second curve's colour as it was.
                      s["second kept"] = s["after"].substr(10, 10) == b.substr(10, 10) ? "yes" : "no";
                      s["opened at own"] = s["opened at"] == b ? "yes" : "no";
                      s["first"] = hex(plot::pattern_record(1).color);
                      s["third"] = hex(plot::pattern_record(3).color);
                      s["fourth"] = hex(plot::pattern_record(4).color);
                    },
                    {{"titles", "[ 1- sic_zn.prf][ 2- ][ 3- ][ 4- ]"}, {"opened at own", "yes"}, {"second kept", "yes"},
                     {"first", "#ff0000"}, {"third", "#00ff00"}, {"fourth", "#0000ff"}}},
        dialog_case{"plot_area_colour",
                    {"Options", "Background colors", "Background Plot color"},
                    "",
                    [](seen_t& s) {
                      return std::vector<player::step>{one_colour(s, "Select color for plot area:", "#ffff80",
                                                                  [] { return hex(tp::back_plot_color); })};
                    },
                    [](seen_t& s) {
                      s["opened at own"] = s["opened at"] == s["before"] ? "yes" : "no";
                      s["colour"] = hex(tp::back_plot_color);
                    },
                    {{"opened at own", "yes"}, {"colour", "#ffff80"}}},
        dialog_case{"frame_colour_cancelled",
                    {"Options", "Background colors", "Frame color"},
                    "",
                    [](seen_t& s) {
                      return std::vector<player::step>{
                          one_colour(s, "Select color for the plot frame:", "", [] { return hex(tp::frame_color); })};
                    },
                    [](seen_t& s) { s["kept"] = hex(tp::frame_color) == s["before"] ? "yes" : "no"; },
                    {{"kept", "yes"}}},
        dialog_case{"x_legend_colour",
                    {"Text", "text colors", "X legend color"},
                    "",
                    [](seen_t& s) { return std::vector<player::step>{one_colour(s, "", "#804020")}; },
                    [](seen_t& s) { s["colour"] = hex(tp::legend_X.color); },
                    {{"colour", "#804020"}}},
        // The X legend's font: the chooser opens at the legend's font, the
        // size typed is the legend's new size.
        dialog_case{"x_legend_font",
                    {"Text", "text fonts", "X legend font"},
                    "",
                    [](seen_t& s) {
                      return std::vector<player::step>{{"the size, OK", [&s] {
                                                          auto* d = qobject_cast<QFontDialog*>(qt_input::modal());
                                                          QLineEdit* size = d ? size_field(d) : nullptr;
                                                          if (!size) return false;
                                                          s["title"] = d->windowTitle().toStdString();
                                                          const auto& f = platform::kit::font(tp::legend_X.font);
                                                          s["opened at own size"] =
                                                              d->currentFont().pointSize() == f.size ? "yes" : "no";
                                                          s["face"] = d->currentFont().family().toStdString();
                                                          qt_input::type(size, "22");
                                                          qt_input::click(qt_input::button(d, "OK"));
                                                          return true;
                                                        }}};
                    },
                    [](seen_t& s) {
                      const auto& f = platform::kit::font(tp::legend_X.font);
                      s["size"] = num(f.size);
                      s["same face"] = f.face == s["face"] ? "yes" : "no";
                    },
                    {{"title", "Select a font for X legend text: "}, {"opened at own size", "yes"}, {"size", "22"},
                     {"same face", "yes"}}},
        // The markers of the curves: a radio and a size typed, a word for
        // the size, the arrows, Cancel.
        dialog_case{"markers",
                    {"Options", "Patterns Markers"},
                    "",
                    [](seen_t& s) {
                      return std::vector<player::step>{
                          each_marker(s, {{6, "2.5", "OK"}, {3, "big", "OK"}, {0, "up", "OK"}, {8, "4", "Cancel"}})};
                    },
                    [](seen_t& s) {
                      // Each curve's [marker size] before and after.
                      auto curve = [](const std::string& list, int i) {
                        std::size_t at = 0;
                        for (int k = 1; k < i; ++k) at = list.find('[', at + 1);
                        return list.substr(at, list.find(']', at) - at + 1);
                      };
                      const std::string after = markers();
                      s["first"] = curve(after, 1);
                      // A size that does not read: the marker taken, the size kept.
                      s["second"] = curve(after, 2).substr(0, 3) + curve(s["before"], 2).substr(3);
                      s["second as told"] = curve(after, 2) == s["second"] ? "yes" : "no";
                      s["third"] = curve(after, 3) == curve(s["before"], 3).substr(0, 3) + "1]" ? "marker kept, size 1" : curve(after, 3);
                      s["fourth kept"] = curve(after, 4) == curve(s["before"], 4) ? "yes" : "no";
                    },
                    // The first curve is drawn with circles of size 1.5.
                    {{"open1", "Select type of marker:"}, {"open2", "clear"}, {"open5", "ticked"}, {"open9", "clear"},
                     {"open10", "Select size of marker:"}, {"open11", "1.5"},
                     {"titles", "[ 1- sic_zn.prf][ 2- ][ 3- ][ 4- ]"}, {"typed", "[2.5][big][4]"},
                     {"first", "[6 2.5]"}, {"second as told", "yes"}, {"third", "marker kept, size 1"},
                     {"fourth kept", "yes"}}}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
