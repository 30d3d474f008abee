// The windows of the periodic table program: the periodic-table window with
// its status bar, grid and symbols, the pointer handling that names and
// selects elements, the quit question, and the characteristics window of one
// element.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/realwin/realwin.h"

namespace galdor::fenetres {

// Creates the periodic-table window with its status bar.
void create_fenetre_principale();
// Draws the grid and the symbols of elements 1 to 103 into the periodic-table
// window and passes its clicks and pointer movements to mouse_events_proc.
void dessin_tableau();
int mouse_events_proc(int event, int x, int y, int window);
int shutdown_check(int window);

// One line of the characteristics window: its text, the length passed to the
// kit and the colour it sets (-1 keeps the current one).
struct ligne {
  std::string texte;
  int longueur;
  realwin::colour couleur;
};
// The lines of element i's characteristics window (i from 1 to 103).
std::vector<ligne> lignes_caracteristiques(int i);
// Opens the characteristics window of element i in place of the last one.
int affichage_caracteristiques(int i);

// The characteristics window's top and height, fractions of a screen
// screen_height pixels high: below the periodic table's frame and on the
// screen.
struct place {
  double top, height;
};
place place_caracteristiques(int screen_height);

}  // namespace galdor::fenetres
