#include "tools/galdor/fenetres.h"

#include <algorithm>
#include <cmath>

#include "crystlib/fortran_format.h"
#include "crystlib/ftext.h"
#include "tools/galdor/element_tables.h"
#include "tools/galdor/parametres_module.h"
#include "tools/galdor/tables.h"

namespace galdor::fenetres {

using namespace realwin;
using namespace parametres_module;
namespace ff = crystlib::fortran_format;

namespace {

void general_status_bar() {
  set_status_item(status_bar, 1, STATUS_DATE1, 0.15, "");
  set_status_item(status_bar, 2, STATUS_TIME1, 0.15, "");
  set_status_item(status_bar, 3, STATUS_USER_TEXT, 0.7, " ");
}

}  // namespace

void create_fenetre_principale() {
  general_status_bar();
  const int curseur = load_cursor(IDC_ARROW);
  // The symbols keep their size (14 points) whatever the window's: below
  // table_min_width x table_min_height the table would run its symbols over
  // the box edges, so a smaller window scrolls over it instead.
  fenetre_principale = create_main_window({.title = "Periodic table", .left = 0.2, .top = 0.01, .width = 0.6,
                                           .height = 0.45, .min_width = table_min_width,
                                           .min_height = table_min_height, .cursor = curseur,
                                           .status = &status_bar, .close = shutdown_check});
}

void dessin_tableau() {
  const int s = start_autopaint(fenetre_principale);
  new_font(s, "Times new Roman", 14, true);
  for (int i = 1; i <= n_shown; ++i) {
    pixel_x = atomic(i).pos_X * step_x;
    pixel_Y = atomic(i).pos_Y * step_y;
    write_text(s, atomic(i).symbole, pixel_x, pixel_Y);
  }
  // The box edges: column edge k and row edge r, reached by adding the steps
  // to the grid's top-left corner (0.04, 0.08).
  float x[19], y[10];
  x[0] = 0.04f;
  y[0] = 0.08f;
  for (int k = 1; k <= 18; ++k) x[k] = x[k - 1] + step_x;
  for (int r = 1; r <= 9; ++r) y[r] = y[r - 1] + step_y;
  auto vertical = [&](int k1, int k2, int r1, int r2) {
    for (int k = k1; k <= k2; ++k) draw_line(s, x[k], y[r1], x[k], y[r2]);
  };
  auto horizontal = [&](int r1, int r2, int k1, int k2) {
    for (int r = r1; r <= r2; ++r) draw_line(s, x[k1], y[r], x[k2], y[r]);
  };
  vertical(0, 1, 0, 7);     // column 1, periods 1 to 7
  vertical(2, 2, 1, 7);     // column 2, periods 2 to 7
  vertical(3, 3, 3, 7);     // column 3, periods 4 to 7
  vertical(4, 11, 3, 6);    // columns 4 to 12, periods 4 to 6
  vertical(12, 16, 1, 6);   // columns 13 to 17, periods 2 to 6
  vertical(17, 18, 0, 6);   // column 18, periods 1 to 6
  horizontal(0, 0, 0, 1);   // top of hydrogen
  horizontal(1, 2, 0, 2);   // columns 1 and 2
  horizontal(3, 6, 0, 18);  // full width
  horizontal(7, 7, 0, 3);   // bottom of period 7, columns 1 to 3
  horizontal(0, 0, 17, 18); // top of helium
  horizontal(1, 2, 12, 18); // columns 13 to 18
  horizontal(7, 9, 4, 18);  // rows 8 and 9
  vertical(4, 18, 7, 9);    // rows 8 and 9, columns 5 to 18
  capture_mouse_events(fenetre_principale, mouse_events_proc, EVENT_LBUTTON_CLICK + EVENT_MOUSEMOVE);
  end_autopaint(s);
}

namespace {

void affichage_atome(std::string_view text, int length);

}  // namespace

int mouse_events_proc(int event, int x, int y, int window) {
  if (event != EVENT_LBUTTON_CLICK && event != EVENT_MOUSEMOVE) return 0;
  double dx = 0, dy = 0;
  point_to_portion(window, x, y, dx, dy);
  const float fx = static_cast<float>(dx), fy = static_cast<float>(dy);
  if (event == EVENT_LBUTTON_CLICK) {
    // The click area is centred on the symbol's top line.
    for (int i = 1; i <= n_shown; ++i) {
      pixel_x = atomic(i).pos_X * step_x + 0.01f;
      pixel_Y = atomic(i).pos_Y * step_y;
      if (std::fabs(fx - pixel_x) < Critere_x && std::fabs(fy - pixel_Y) < critere_y) {
        affichage_caracteristiques(i);
        break;
      }
    }
  } else {
    for (int i = 1; i <= n_shown; ++i) {
      pixel_x = atomic(i).pos_X * step_x + 0.01f;
      pixel_Y = atomic(i).pos_Y * step_y + 0.01f;
      if (std::fabs(fx - pixel_x) < Critere_x && std::fabs(fy - pixel_Y) < critere_y) {
        std::string texte = atomic(i).nom;
        texte.resize(128, ' ');
        affichage_atome(texte, 128);
      }
    }
  }
  return 0;
}

namespace {

// Shows a text in the status bar's text field.
void affichage_atome(std::string_view text, int length) {
  set_status_item(status_bar, 3, crystlib::rtrim(text.substr(0, static_cast<std::size_t>(length))));
  set_status_bar(status_bar);
}

}  // namespace

int shutdown_check(int window) {
  int resultat = 1;
  if (window == fenetre_principale &&
      message_box("Do you really want to quit GALDOR?", "", MB_YESNO + MB_ICONQUESTION) == IDNO)
    resultat = 0;
  return resultat;
}

namespace {

constexpr colour rouge = rgb(255, 0, 0), noir = rgb(0, 0, 0);
constexpr const char* titre_neutrons = "Neutron data: (Neutron News, vol.3, no.3, 1992, p.26-37)";
constexpr float quatre_pi = 12.566371f;

// A line written as "(10X, ...)": the text with its trimmed length.
ligne texte(std::string_view fmt, ff::out_list items, colour c = -1) {
  std::string t = ff::write(fmt, items);
  return {t, crystlib::len_trim(t), c};
}
ligne blanc() { return {"", 0, -1}; }
ligne un_blanc() { return {" ", 1, -1}; }

void entete(std::vector<ligne>& l, const atome_type& a, colour c) {
  l.push_back(un_blanc());
  l.push_back(texte("(10x,a,a,a,a)", {"=> ", a.symbole, " ", a.nom}, rouge));
  l.push_back(blanc());
  l.push_back(texte("(10x,a)", {titre_neutrons}, c));
}

// Imaginary part of the coherent length of entry i: non-zero only for the
// strong absorbers, whose length is complex.
float bcoh_imaginaire(int i) {
  for (const element_tables::complex_length& c : element_tables::bcoh_complexes)
    if (c.index == i) return c.bcoh_i;
  return 0.0f;
}

// The length shown is its real part; the cross-section is 4 pi |b|^2, which
// for a complex length is not 4 pi times the square of the real part (Gd:
// 29.3 barns, not 5.3).
void coherent(std::vector<ligne>& l, float bcoh, float bcoh_i) {
  l.push_back(texte("(10x,a,f10.4,a)", {". coherent scattering length:            ", bcoh, " 10-12 cm"}));
  const float SEDcoh = quatre_pi * (bcoh * bcoh + bcoh_i * bcoh_i);
  l.push_back(texte("(10x,a,f10.4,a)", {". coherent scattering cross-section:     ", SEDcoh, " barns"}));
}

void rayons_x(std::vector<ligne>& l, const char* raie, float valeur, const char* fmt, const char* unite) {
  // A comparison with NaN fails, so a NaN reads as unknown too.
  if (valeur > 0)
    l.push_back(texte(fmt, {"  - for ", raie, " Ka:     ", valeur, unite}));
  else
    l.push_back(texte("(10x,a,a,a)", {"  - for ", raie, " Ka:     unknown"}));
}

}  // namespace

std::vector<ligne> lignes_caracteristiques(int i) {
  std::vector<ligne> l;
  const atome_type& a = atomic(i);
  l.push_back(un_blanc());
  l.push_back(texte("(10x,a,a,a,a)", {"=> ", a.symbole, " ", a.nom}, rouge));
  l.push_back(blanc());
  l.push_back(texte("(10x,a,i3)", {"Atomic number:  Z = ", i}, noir));
  l.push_back(texte("(10x,a,f8.4,a)", {"Atomic weight:  A = ", a.masse, " g"}));
  l.push_back(texte("(10x,a,f8.4,a)", {"Atomic density: d = ", a.densite,
                                       densite_atomes::densite_gazeuse(i) ? " g/L" : " g/cm3"}));
  l.push_back(texte("(10x,a,a)", {"Electronic configuration: ", ff::out_item::text(a.config_electr, len_config)}));
  l.push_back(texte("(10x,a,f4.2)", {"Atomic radius (A):        ", a.rayon}));
  l.push_back(blanc());
  l.push_back(texte("(10x,a)", {titre_neutrons}));
  if (std::fabs(a.bcoh) > 0.001f)
    coherent(l, a.bcoh, bcoh_imaginaire(i));
  else
    l.push_back(texte("(10x,a)", {". coherent scattering length:            unknown"}));
  if (a.SEDinc > 0.001f)
    l.push_back(texte("(10x,a,f10.4,a)", {". incoherent scattering cross-section:   ", a.SEDinc, " barns"}));
  else
    l.push_back(texte("(10x,a)", {". incoherent scattering cross-section:   unknown"}));
  if (a.SEA > 0.001f)
    l.push_back(texte("(10x,a,f10.4,a)", {". absorption cross-section (v=2200 m/s): ", a.SEA, " barns"}));
  else
    l.push_back(texte("(10x,a)", {". absorption cross-section (v=2200 m/s): unknown"}));
  l.push_back(blanc());
  l.push_back(texte("(10x,a)", {"X-Rays data: "}));
  l.push_back(texte("(10x,a)", {". Mass Attenuation Coefficient (Int. Tab. Cryst. vol.C, 1995, p.200-206:)"}));
  rayons_x(l, "Mo", a.cam_Mo_Ka, "(10x,a,a,a,f8.3,a)", " cm2/g");
  rayons_x(l, "Cu", a.cam_Cu_Ka, "(10x,a,a,a,f8.3,a)", " cm2/g");
  rayons_x(l, "Co", a.cam_Co_Ka, "(10x,a,a,a,f8.3,a)", " cm2/g");
  l.push_back(texte("(10x,a)", {". Total interaction cross sections (Int. Tab. Cryst. vol.C, 1995, p.193-199:)"}));
  rayons_x(l, "Mo", a.tics_Mo_Ka, "(10x,a,a,a,f10.3,a)", " barns");
  rayons_x(l, "Cu", a.tics_Cu_Ka, "(10x,a,a,a,f10.3,a)", " barns");
  rayons_x(l, "Co", a.tics_Co_Ka, "(10x,a,a,a,f10.3,a)", " barns");

  const int num_iso = i + 200;
  const atome_type& iso = atomic(num_iso);
  if (crystlib::len_trim(iso.symbole) > 0) {
    entete(l, iso, noir);
    coherent(l, iso.bcoh, bcoh_imaginaire(num_iso));
    l.push_back(texte("(10x,a,f10.4,a)", {". incoherent scattering cross-section:   ", iso.SEDinc, " barns"}));
    l.push_back(texte("(10x,a,f10.4,a)", {". absorption cross-section (v=2200 m/s): ", iso.SEA, " barns"}));
    l.push_back(blanc());
  }
  return l;
}

place place_caracteristiques(int screen_height) {
  // The table takes 0.45 of the screen's height from 0.01 down, unless that
  // holds less than its least drawing area with its status bar: it then
  // opens as tall as those, its inside a title bar below the screen's top.
  constexpr int table_bars = 36;   // the status bar and the view's borders
  constexpr int title_bar = 32;    // a window manager's title bar and border
  constexpr int screen_foot = 40;  // the foot of the screen a window is kept above
  const double h = screen_height;
  const double share = 0.45 * h, needed = table_min_height + table_bars;
  if (h <= 0 || share >= needed) return {0.46, 0.5};
  const double table_foot = std::max(0.01 * h, double(title_bar)) + needed;
  double top = table_foot + title_bar;
  double height = std::min(0.5 * h, h - screen_foot - top);
  // With too little room below, the window keeps a few lines' height and
  // stands at the screen's foot, over the table's foot as little as that lets.
  const double least = 0.25 * h;
  if (height < least) {
    height = least;
    top = std::max(0.0, h - screen_foot - height);
  }
  return {top / h, height / h};
}

int affichage_caracteristiques(int i) {
  if (window_exists(fenetre_atome)) destroy_window(fenetre_atome);
  int screen_w = 0, screen_h = 0;
  screen_size(screen_w, screen_h);
  // Its lines scroll where the window is lower than they need.
  const place p = place_caracteristiques(screen_h);
  fenetre_atome = create_window({.title = "", .left = 0.2, .top = p.top, .width = 0.6, .height = p.height});
  const int s = start_autopaint(fenetre_atome);
  for (const ligne& l : lignes_caracteristiques(i)) write_text(s, l.texte, l.couleur, l.longueur);
  end_autopaint(s);
  return 0;
}

}  // namespace galdor::fenetres
