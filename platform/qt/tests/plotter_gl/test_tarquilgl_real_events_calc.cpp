// tarquilgl run in this process on the Qt backend on three patterns opened
// from the File menu (the bundled example, a copy with doubled counts and a
// copy with one abscissa moved), then the Calculations menu's profile
// combinations and filters chosen by clicks: Summation's grid read as it
// opens, ticks clicked in it, OK refused for profiles at other positions and
// accepted for two that match; Average after "Selec. All" and "Deselec. All"
// (the label of the sum and that of the filters centred in their dialogs);
// Difference with its two lists clicked, and cancelled; Polynomial filtering
// into a new profile; Fourier filtering refused for a width out of range,
// then applied over all profiles, refusing by message the computed ones.
// Each new or changed profile is read against the operation's formula.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOptionViewItem>
#include <QTableWidget>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "crystlib/ftext.h"
#include "plotter_gl/tarquilgl_main.h"
#include "plotter_gl/tqn_param_global.h"
#include "platform/qt/tests/platform/qt_input.h"
#include "tests/platform/real_session.h"
#include "platform/qt/tests/plotter_gl/tarquilgl_play.h"

namespace fs = std::filesystem;
namespace pg = tarquilgl::tqn_param_global;
using qt_input::player;

namespace {

// A copy of a pattern file with its counts and sigmas multiplied by `scale`
// and, when `moved` is set, the abscissa of its point `moved` raised by 0.001
// (its abscissae then read one by one, not from a constant step).
void write_variant(const fs::path& from, const fs::path& to, float scale, int moved) {
  std::ifstream in(from);
  std::ofstream out(to);
  int point = 0;
  for (std::string line; std::getline(in, line);) {
    if (moved && line.rfind("INTER", 0) == 0) line = "INTER   1.0   1.0   0   0.020";
    std::istringstream s(line);
    double x = 0, y = 0, e = 0;
    std::string rest;
    if (line.find_first_of("!ABCDEFGHIJKLMNOPQRSTUVWXYZ") == std::string::npos && (s >> x >> y >> e) && !(s >> rest)) {
      if (++point == moved) x += 0.001;
      char b[80];
      std::snprintf(b, sizeof b, "%9.3f %10.1f %10.4f", x, y * scale, e * scale);
      line = b;
    }
    out << line << '\n';
  }
}

QWidget* in_dialog(int dialog, int field) {
  QWidget* d = qt_input::dialog(dialog);
  return d && d->isVisible() ? d->findChild<QWidget*>(QString::number(field)) : nullptr;
}

QString shown(QWidget* w) {
  if (auto* e = qobject_cast<QLineEdit*>(w)) return e->text().trimmed();
  if (auto* s = qobject_cast<QAbstractSpinBox*>(w)) return s->text().trimmed();
  if (auto* b = qobject_cast<QAbstractButton*>(w); b && b->isCheckable()) return b->isChecked() ? "on" : "off";
  if (auto* l = qobject_cast<QLabel*>(w)) return l->text().trimmed();
  return "<none>";
}

// A label's text and where it stands across the label ("centred", ...).
std::string placed(QWidget* w) {
  return shown(w).toStdString() + ", " + (w ? qt_input::text_placement(w).toStdString() : std::string("<none>"));
}

QString cell(QTableWidget* g, int row, int col) {
  QTableWidgetItem* c = g ? g->item(row, col) : nullptr;
  return c ? c->text().trimmed() : QString("<none>");
}

// The tick boxes of a grid's column, "x" ticked, "." clear, "-" read-only.
std::string ticks(QTableWidget* g, int col) {
  std::string t;
  for (int r = 0; g && r < g->rowCount(); ++r) {
    QTableWidgetItem* c = g->item(r, col);
    t += !c ? "?" : !(c->flags() & Qt::ItemIsUserCheckable) ? "-" : c->checkState() == Qt::Checked ? "x" : ".";
  }
  return t;
}

// A click on the tick box of a grid cell, on its square.
void tick(QTableWidget* g, int row, int col) {
  QTableWidgetItem* c = g->item(row, col);
  g->scrollToItem(c);
  QStyleOptionViewItem o;
  o.initFrom(g->viewport());
  o.rect = g->visualItemRect(c);
  o.features = QStyleOptionViewItem::HasCheckIndicator;
  const QRect box = g->style()->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &o, g);
  qt_input::click(g->viewport(), box.center());
}

QTableWidget* sum_grid() {
  QWidget* d = qt_input::dialog(141);
  return d && d->isVisible() ? d->findChild<QTableWidget*>("1331") : nullptr;
}

std::vector<float> y_of(int k) {
  std::vector<float> v;
  for (int i = 1; i <= pg::ProfileBas(k).npts; ++i) v.push_back(pg::ProfileBas(k).y(i));
  return v;
}

// What a new profile of the store holds.
struct made {
  std::string kind, title, name;
  std::vector<float> y;
  float ymin = 0, ymax = 0;
};
made profile(int k) {
  return {crystlib::trim(pg::ProfileAdd(k).source_kind), crystlib::trim(pg::ProfileBas(k).title),
          crystlib::trim(pg::ProfileAdd(k).filename), y_of(k), pg::ProfileBas(k).ymin, pg::ProfileBas(k).ymax};
}

}  // namespace

TEST(TarquilglRealEvents, SumAverageDifferenceAndFiltersOfTheCalculationsMenuByClicks) {
  real_session session("tarquilgl_real_events_calc", {"TESSIVAL", "TARQUIL"});
  const fs::path a = tarquilgl_play::example_pattern(session.dir());
  const fs::path b = session.dir() / "doubled.dat", c = session.dir() / "moved.dat";
  write_variant(a, b, 2.0f, 0);
  write_variant(a, c, 1.0f, 7);

  std::map<std::string, std::string> seen;
  std::vector<std::string> messages;
  std::vector<float> y1, y2, y3;
  made sum, average, difference, polynomial;
  std::vector<std::vector<float>> filtered;  // profiles 1 to 7 after Fourier filtering
  int count_after_refusal = 0, count_after_cancel = 0;
  std::string mode_at_polynomial;
  auto menu = [](const char* item) {
    return [item] {
      return !qt_input::modal() && !qt_input::dialog(141) && !qt_input::dialog(140) &&
             qt_input::choose_menu(qt_input::main_window(), {"Calculations", item});
    };
  };
  // The error box on top: its text kept, OK.
  auto box_answered = [&messages, &seen] {
    auto* m = qobject_cast<QMessageBox*>(qt_input::modal());
    seen["waiting with"] = std::to_string(pg::NumProfiles) + " profiles, on top " +
                           (qt_input::modal() ? qt_input::modal()->metaObject()->className() : "nothing") +
                           (qt_input::dialog(141) ? ", dialog 141" : "");
    if (!m) return false;
    messages.push_back(m->text().toStdString());
    qt_input::click(m->buttons().value(0));
    return true;
  };
  std::vector<player::step> steps{
      tarquilgl_play::started(),
      tarquilgl_play::open_pattern("the example", a, 1),
      tarquilgl_play::open_pattern("the doubled copy", b, 2),
      tarquilgl_play::open_pattern("the moved copy", c, 3),
      {"Summation from the menu", [&] {
         if (qt_input::modal() || pg::NumProfiles < 3) return false;
         y1 = y_of(1), y2 = y_of(2), y3 = y_of(3);
         return menu("Summation")();
       }},
      {"the grid as it opens, profiles 2 and 3 ticked, OK", [&] {
         QTableWidget* g = sum_grid();
         if (!g || g->rowCount() != 3) return false;
         seen["title"] = qt_input::dialog(141)->window()->windowTitle().trimmed().toStdString();
         seen["label"] = placed(in_dialog(141, 1338));
         for (int r = 0; r < 3; ++r)
           seen["row"] += "[" + cell(g, r, 0).toStdString() + "|" + cell(g, r, 1).toStdString() + "|" +
                          cell(g, r, 2).toStdString() + "]";
         seen["ticks opened"] = ticks(g, 3);
         tick(g, 1, 3);
         tick(g, 2, 3);
         seen["ticks clicked"] = ticks(g, 3);
         if (const char* shots = std::getenv("TARQUILGL_SHOTS"))
           qt_input::dialog(141)->window()->grab().save(QString(shots) + "/calc_sum_grid.png");
         qt_input::click(in_dialog(141, 1));
         return true;
       }},
      {"the refusal", box_answered},
      {"Summation again", [&] {
         if (qt_input::modal() || qt_input::dialog(141)) return false;
         count_after_refusal = pg::NumProfiles;
         return menu("Summation")();
       }},
      {"profiles 1 and 2 ticked, OK", [&] {
         QTableWidget* g = sum_grid();
         if (!g) return false;
         tick(g, 0, 3);
         tick(g, 1, 3);
         qt_input::click(in_dialog(141, 1));
         return true;
       }},
      {"the sum made, Average from the menu", [&] {
         if (qt_input::modal() || qt_input::dialog(141) || pg::NumProfiles < 4) return false;
         sum = profile(4);
         return menu("Average")();
       }},
      // Each button is taken by the program's loop in its turn: the next
      // click waits until the grid shows what the last one did.
      {"Selec. All", [&] {
         QTableWidget* g = sum_grid();
         if (!g) return false;
         seen["average label"] = placed(in_dialog(141, 1338));
         qt_input::click(in_dialog(141, 1332));
         return true;
       }},
      {"every box ticked, Deselec. All", [&] {
         QTableWidget* g = sum_grid();
         if (!g || ticks(g, 3).find('.') != std::string::npos) return false;
         seen["all"] = ticks(g, 3);
         qt_input::click(in_dialog(141, 1333));
         return true;
       }},
      {"every box cleared, profiles 1 and 2 ticked, OK", [&] {
         QTableWidget* g = sum_grid();
         if (!g || ticks(g, 3).find('x') != std::string::npos) return false;
         seen["none"] = ticks(g, 3);
         tick(g, 0, 3);
         tick(g, 1, 3);
         qt_input::click(in_dialog(141, 1));
         return true;
       }},
      {"the average made, Difference from the menu", [&] {
         if (qt_input::modal() || qt_input::dialog(141) || pg::NumProfiles < 5) return false;
         average = profile(5);
         return menu("Difference")();
       }},
      {"A the doubled copy, B the example, OK", [&] {
         auto* la = qobject_cast<QListWidget*>(in_dialog(139, 1226));
         auto* lb = qobject_cast<QListWidget*>(in_dialog(139, 1227));
         if (!la || !lb) return false;
         seen["difference title"] = qt_input::dialog(139)->window()->windowTitle().trimmed().toStdString();
         for (int i = 0; i < la->count(); ++i) seen["entries"] += "[" + la->item(i)->text().toStdString() + "]";
         seen["selected"] = std::to_string(la->currentRow()) + " " + std::to_string(lb->currentRow());
         if (!qt_input::click_entry(la, "2. doubled.dat") || !qt_input::click_entry(lb, "1. sic_zn.dat")) return false;
         qt_input::click(in_dialog(139, 1));
         return true;
       }},
      {"the difference made, Difference again", [&] {
         if (qt_input::modal() || pg::NumProfiles < 6) return false;
         difference = profile(6);
         return menu("Difference")();
       }},
      {"Cancel", [&] {
         if (!in_dialog(139, 2)) return false;
         qt_input::click(in_dialog(139, 2));
         return true;
       }},
      {"nothing made, Polynomial filtering from the menu", [&] {
         if (qt_input::modal() || qt_input::dialog(139)) return false;
         count_after_cancel = pg::NumProfiles;
         mode_at_polynomial = crystlib::trim(pg::plot_mode);
         return menu("Polynomial filtering")();
       }},
      {"the smoothing dialog as it opens, First profile, OK", [&] {
         if (!in_dialog(140, 1282)) return false;
         seen["smoothing title"] = qt_input::dialog(140)->window()->windowTitle().trimmed().toStdString();
         seen["polynomial label"] = placed(in_dialog(140, 1329));
         seen["polynomial points"] = shown(in_dialog(140, 1282)).toStdString() +
                                     (in_dialog(140, 1282)->isEnabled() ? " enabled" : " greyed");
         seen["radios"] = shown(in_dialog(140, 1020)).toStdString() + " " + shown(in_dialog(140, 1021)).toStdString() +
                          (in_dialog(140, 1020)->isEnabled() ? " enabled" : " greyed");
         seen["new box"] = shown(in_dialog(140, 1330)).toStdString();
         qt_input::click(in_dialog(140, 1));
         return true;
       }},
      {"the smoothed copy made, Fourier filtering from the menu", [&] {
         if (qt_input::modal() || qt_input::dialog(140) || pg::NumProfiles < 7) return false;
         polynomial = profile(7);
         return menu("Fourier filtering")();
       }},
      {"25 points typed, OK", [&] {
         if (!in_dialog(140, 1282)) return false;
         seen["fourier label"] = placed(in_dialog(140, 1329));
         seen["fourier points"] = shown(in_dialog(140, 1282)).toStdString() +
                                  (in_dialog(140, 1282)->isEnabled() ? " enabled" : " greyed");
         qt_input::type(in_dialog(140, 1282), "25");
         qt_input::click(in_dialog(140, 1));
         return true;
       }},
      {"the width refused", box_answered},
      {"Fourier filtering again", menu("Fourier filtering")},
      {"8 points, All profiles, OK", [&] {
         if (!in_dialog(140, 1282)) return false;
         qt_input::type(in_dialog(140, 1282), "8");
         qt_input::click(in_dialog(140, 1021));
         return true;
       }},
      // The box follows a field change that names the radio button as both
      // the field changed and the field with the focus: one click makes it.
      {"the new-profile box greyed, OK", [&] {
         QWidget* box = in_dialog(140, 1330);
         if (const char* shots = std::getenv("TARQUILGL_SHOTS"); shots && box)
           qt_input::dialog(140)->window()->grab().save(QString(shots) + "/calc_fourier_all.png");
         if (!box || box->isEnabled()) return false;
         seen["new box after All"] = "greyed";
         qt_input::click(in_dialog(140, 1));
         return true;
       }},
      {"a message per computed profile", [&] {
         if (box_answered()) return false;
         if (qt_input::modal() || qt_input::dialog(140)) return false;
         for (int k = 1; k <= pg::NumProfiles; ++k) filtered.push_back(y_of(k));
         return true;
       }},
  };
  for (auto& s : tarquilgl_play::exit_steps()) steps.push_back(std::move(s));
  // The windows shown when a step waited in vain, named in the failure;
  // with TARQUILGL_SHOTS naming a folder, a picture of each.
  std::string on_top;
  player p(std::move(steps), [&on_top] {
    const char* shots = std::getenv("TARQUILGL_SHOTS");
    int shot = 0;
    for (QWidget* top : QApplication::topLevelWidgets())
      if (top->isVisible()) {
        on_top += " [" + top->windowTitle().toStdString() + " " + top->metaObject()->className() + "]";
        if (auto* box = qobject_cast<QMessageBox*>(top)) on_top += "{" + box->text().toStdString() + "}";
        if (shots) top->grab().save(QString("%1/calc_%2.png").arg(shots).arg(++shot));
      }
    qt_input::wind_down();
  });
  EXPECT_EQ(tarquilgl::tarquilgl_main::tarquilgl_main({}), 0);
  if (!p.failure().empty())
    for (const auto& [k, v] : seen) std::cerr << "  seen " << k << ": \"" << v << "\"\n";
  ASSERT_EQ(p.failure(), "") << on_top << " " << seen["waiting with"] << " ticks " << seen["ticks clicked"] << " " << seen["all"] << " " << seen["none"] << " messages "
                         << (messages.empty() ? "" : messages.back()) << " count " << messages.size();

  // The summation dialog: one row per profile (name, kind, points), boxes
  // clear; the two boxes clicked ticked.
  const std::string n = std::to_string(y1.size());
  EXPECT_EQ(seen["title"], "Summation/Average of profiles");
  EXPECT_EQ(seen["label"], "Sum of profiles, centred");
  EXPECT_EQ(seen["row"], "[sic_zn.dat|DATA|" + n + "][doubled.dat|DATA|" + n + "][moved.dat|DATA|" + n + "]");
  EXPECT_EQ(seen["ticks opened"], "...");
  EXPECT_EQ(seen["ticks clicked"], ".xx");
  ASSERT_GE(messages.size(), 2u);
  EXPECT_EQ(messages[0], "ERROR: The points of selected profiles are at different positions");
  EXPECT_EQ(count_after_refusal, 3);
  // The sum of the example and its doubled copy: three times the example.
  ASSERT_EQ(sum.y.size(), y1.size());
  for (std::size_t i = 0; i < y1.size(); ++i) ASSERT_EQ(sum.y[i], y1[i] + y2[i]) << i;
  EXPECT_EQ(sum.kind, "SUMM");
  EXPECT_EQ(sum.title, "Summation of profiles");
  EXPECT_EQ(sum.name, "<summation>");
  EXPECT_EQ(sum.ymin, *std::min_element(sum.y.begin(), sum.y.end()));
  EXPECT_EQ(sum.ymax, *std::max_element(sum.y.begin(), sum.y.end()));
  // Average: "Selec. All" ticks the four profiles, "Deselec. All" clears them.
  EXPECT_EQ(seen["average label"], "Average of profiles, centred");
  EXPECT_EQ(seen["all"], "xxxx");
  EXPECT_EQ(seen["none"], "....");
  ASSERT_EQ(average.y.size(), y1.size());
  for (std::size_t i = 0; i < y1.size(); ++i) ASSERT_EQ(average.y[i], (y1[i] + y2[i]) * 0.5f) << i;
  EXPECT_EQ(average.kind, "AVER");
  EXPECT_EQ(average.title, "Average of profiles");
  EXPECT_EQ(average.name, "<Average>");
  // Difference: both lists list the five profiles, the first selected.
  EXPECT_EQ(seen["difference title"], "Difference of profiles");
  EXPECT_EQ(seen["entries"], "[1. sic_zn.dat][2. doubled.dat][3. moved.dat][4. <summation>][5. <Average>]");
  EXPECT_EQ(seen["selected"], "0 0");
  ASSERT_EQ(difference.y.size(), y1.size());
  for (std::size_t i = 0; i < y1.size(); ++i) ASSERT_EQ(difference.y[i], y2[i] - y1[i]) << i;
  EXPECT_EQ(difference.kind, "DIFF");
  EXPECT_EQ(difference.title, "Difference of profiles: doubled.dat - sic_zn.dat");
  EXPECT_EQ(difference.name, "<difference>");
  EXPECT_EQ(count_after_cancel, 6) << "a cancelled difference adds nothing";
  // Polynomial filtering: its width greyed at 5; the Apply-over buttons
  // greyed only in the single display mode; a smoothed copy of profile 1.
  EXPECT_EQ(seen["smoothing title"], "Smoothing / filtering");
  EXPECT_EQ(seen["polynomial label"], "Select order polynomial, centred");
  EXPECT_EQ(seen["polynomial points"], "5 greyed");
  EXPECT_EQ(seen["radios"], std::string("on off") + (mode_at_polynomial == "single" ? " greyed" : " enabled"))
      << mode_at_polynomial;
  EXPECT_EQ(seen["new box"], "on");
  ASSERT_EQ(polynomial.y.size(), y1.size());
  const std::size_t np = y1.size();
  for (std::size_t i : {std::size_t{0}, std::size_t{1}, np - 2, np - 1}) EXPECT_EQ(polynomial.y[i], y1[i]) << i;
  for (std::size_t i = 2; i + 2 < np; ++i)
    ASSERT_EQ(polynomial.y[i], (-3.0f * y1[i - 2] + 12.0f * y1[i - 1] + 17.0f * y1[i] + 12.0f * y1[i + 1] -
                                3.0f * y1[i + 2]) * 0.028571429f)
        << i;
  EXPECT_EQ(polynomial.kind, "SMOO");
  EXPECT_EQ(polynomial.name, "<smoothing>");
  EXPECT_EQ(polynomial.title, "Smoothing Polynom of sic_zn.dat");
  // Fourier filtering: its width enabled at 5; 25 refused; over all
  // profiles the data and the smoothed copy are filtered in place (their
  // ends kept) and each computed profile is named in a message of its own.
  EXPECT_EQ(seen["fourier label"], "No. points for Fourier window, centred");
  EXPECT_EQ(seen["fourier points"], "5 enabled");
  EXPECT_EQ(seen["new box after All"], "greyed");
  ASSERT_EQ(messages.size(), 5u);
  EXPECT_EQ(messages[1], "Incorrect value of parameter");
  // The message's line break (a carriage return) shows as a new line.
  EXPECT_EQ(messages[2], "Profile <summation>\nis not of DATA type. It will be ignored");
  EXPECT_EQ(messages[3], "Profile <Average>\nis not of DATA type. It will be ignored");
  EXPECT_EQ(messages[4], "Profile <difference>\nis not of DATA type. It will be ignored");
  ASSERT_EQ(filtered.size(), 7u);
  const std::vector<float>* before[7] = {&y1, &y2, &y3, &sum.y, &average.y, &difference.y, &polynomial.y};
  for (int k = 0; k < 7; ++k) {
    const std::vector<float>& f = filtered[static_cast<std::size_t>(k)];
    const std::vector<float>& o = *before[k];
    ASSERT_EQ(f.size(), o.size()) << k;
    const bool changed = k <= 2 || k == 6;
    EXPECT_EQ(f != o, changed) << "profile " << k + 1;
    EXPECT_EQ(f.front(), o.front()) << k;
    EXPECT_EQ(f.back(), o.back()) << k;
  }
}
