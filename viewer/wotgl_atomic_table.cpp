/*
 * Finds an element's default colour and sphere radius by scanning a constant table for its symbol.
 * Both public functions go through the same lookup and supply their own fallback when it finds no
 * row, so callers get a usable value for any text.
 */
#include "viewer/wotgl_atomic_table.h"

#include <cctype>
#include <string>

namespace viewer::wotgl_atomic_table {

namespace {

// One element: its symbol in the usual spelling, colour parts from 0 to 1 and the sphere radius.
// Alpha is not stored; get_color_from_symbol adds it as 1.
struct element_row {
  const char* symbol;
  float red, green, blue, radius;
};

// The rows run by atomic number, but the lookup does not rely on that order. A symbol here may
// have at most two characters, since two() cuts the rest, and with two equal symbols the first row
// would win.
static const element_row elements[] = {
    {"H",  0.80f,  0.80f,  0.80f,  0.37f},
    {"He",  0.80f,  0.80f,  0.80f,  0.32f},
    {"Li",  0.80f,  0.20f,  0.45f,  0.90f},
    {"Be",  0.10f,  0.50f,  0.65f,  0.50f},
    {"B",  0.40f,  0.90f,  0.25f,  0.32f},
    {"C",  0.60f,  0.60f,  0.60f,  0.77f},
    {"N",  0.20f,  0.70f,  0.20f,  0.75f},
    {"O",  0.80f,  0.10f,  0.10f,  1.26f},
    {"F",  0.23f,  0.23f,  0.89f,  1.18f},
    {"Ne",  0.50f,  0.50f,  0.50f,  0.38f},
    {"Na",  0.70f,  0.70f,  0.15f,  1.21f},
    {"Mg",  0.70f,  0.00f,  0.74f,  0.86f},
    {"Al",  0.00f,  0.40f,  0.94f,  0.60f},
    {"Si",  0.50f,  0.50f,  0.24f,  1.11f},
    {"P",  0.00f,  0.56f,  0.14f,  1.06f},
    {"S",  0.90f,  0.90f,  0.05f,  1.84f},
    {"Cl",  0.05f,  0.90f,  0.10f,  1.67f},
    {"Ar",  0.50f,  0.50f,  0.50f,  0.71f},
    {"K",  0.10f,  0.70f,  0.23f,  1.52f},
    {"Ca",  0.75f,  0.10f,  0.74f,  1.20f},
    {"Sc",  0.78f,  0.98f,  0.24f,  0.95f},
    {"Ti",  0.28f,  0.38f,  0.48f,  0.74f},
    {"V",  0.68f,  0.22f,  0.11f,  0.81f},
    {"Cr",  0.18f,  0.45f,  0.87f,  0.75f},
    {"Mn",  0.68f,  0.07f,  0.68f,  0.81f},
    {"Fe",  0.62f,  0.31f,  0.01f,  0.75f},
    {"Co",  0.78f,  0.18f,  0.28f,  0.78f},
    {"Ni",  0.28f,  0.68f,  0.81f,  0.70f},
    {"Cu",  0.05f,  0.05f,  0.59f,  0.70f},
    {"Zn",  0.85f,  0.15f,  0.59f,  0.88f},
    {"Ga",  0.05f,  0.15f,  0.49f,  0.69f},
    {"Ge",  0.45f,  0.45f,  0.49f,  1.22f},
    {"As",  0.75f,  0.75f,  0.79f,  1.19f},
    {"Se",  0.95f,  0.15f,  0.59f,  1.98f},
    {"Br",  0.45f,  0.75f,  0.19f,  1.95f},
    {"Kr",  0.95f,  0.65f,  0.89f,  0.88f},
    {"Rb",  0.55f,  0.05f,  0.59f,  1.70f},
    {"Sr",  0.75f,  0.65f,  0.29f,  1.35f},
    {"Y",  0.85f,  0.65f,  0.59f,  1.09f},
    {"Zr",  0.95f,  0.15f,  0.89f,  0.86f},
    {"Nb",  0.15f,  0.35f,  0.59f,  0.82f},
    {"Mo",  0.45f,  0.55f,  0.39f,  0.78f},
    {"Tc",  0.45f,  0.15f,  0.69f,  0.72f},
    {"Ru",  0.35f,  0.95f,  0.19f,  0.76f},
    {"Rh",  0.75f,  0.15f,  0.19f,  0.74f},
    {"Pd",  0.85f,  0.15f,  0.39f,  0.90f},
    {"Ag",  0.95f,  0.15f,  0.79f,  1.08f},
    {"Cd",  0.05f,  0.15f,  0.89f,  1.09f},
    {"In",  0.05f,  0.65f,  0.79f,  0.94f},
    {"Sn",  0.05f,  0.85f,  0.49f,  1.41f},
    {"Sb",  0.25f,  0.85f,  0.79f,  1.38f},
    {"Te",  0.15f,  0.45f,  0.39f,  2.21f},
    {"I",  0.75f,  0.85f,  0.19f,  2.06f},
    {"Xe",  0.05f,  0.45f,  0.59f,  1.08f},
    {"Cs",  0.15f,  0.35f,  0.59f,  1.85f},
    {"Ba",  0.65f,  0.65f,  0.59f,  1.52f},
    {"La",  0.85f,  0.05f,  0.89f,  1.40f},
    {"Ce",  0.95f,  0.05f,  0.29f,  1.30f},
    {"Pr",  0.05f,  0.95f,  0.59f,  1.20f},
    {"Nd",  0.15f,  0.15f,  0.89f,  1.18f},
    {"Pm",  0.45f,  0.45f,  0.59f,  1.17f},
    {"Sm",  0.25f,  0.85f,  0.09f,  1.15f},
    {"Eu",  0.85f,  0.15f,  0.59f,  1.25f},
    {"Gd",  0.15f,  0.75f,  0.19f,  1.13f},
    {"Tb",  0.55f,  0.55f,  0.59f,  1.12f},
    {"Dy",  0.85f,  0.85f,  0.06f,  1.10f},
    {"Ho",  0.35f,  0.45f,  0.59f,  1.10f},
    {"Er",  0.45f,  0.75f,  0.59f,  1.08f},
    {"Tm",  0.75f,  0.15f,  0.09f,  1.07f},
    {"Yb",  0.12f,  0.65f,  0.49f,  1.15f},
    {"Lu",  0.85f,  0.85f,  0.59f,  1.05f},
    {"Hf",  0.95f,  0.35f,  0.69f,  0.85f},
    {"Ta",  0.55f,  0.15f,  0.59f,  0.83f},
    {"W",  0.75f,  0.95f,  0.79f,  0.76f},
    {"Re",  0.55f,  0.45f,  0.59f,  0.72f},
    {"Os",  0.85f,  0.95f,  0.59f,  0.70f},
    {"Ir",  0.05f,  0.05f,  0.59f,  0.76f},
    {"Pt",  0.55f,  0.05f,  0.59f,  0.82f},
    {"Au",  0.55f,  0.45f,  0.59f,  1.00f},
    {"Hg",  0.45f,  0.45f,  0.59f,  1.16f},
    {"Tl",  0.15f,  0.05f,  0.59f,  1.48f},
    {"Pb",  0.05f,  0.75f,  0.59f,  1.33f},
    {"Bi",  0.85f,  0.65f,  0.59f,  1.46f},
    {"Po",  0.35f,  0.35f,  0.59f,  1.08f},
    {"At",  0.15f,  0.65f,  0.89f,  0.76f},
    {"Rn",  0.35f,  0.35f,  0.59f,  1.20f},
};

// The two characters compared: the symbol cut or blank-padded to two.
std::string two(std::string_view s) {
  // Longer text is cut and not refused: "Fe3" becomes "Fe" and finds iron, while "O2" stays whole
  // and finds nothing. Empty text becomes two blanks, which match no row.
  std::string t(s.substr(0, 2));
  t.resize(2, ' ');
  return t;
}

// Returns a pointer into the static table, valid for the whole run, or null for an unknown symbol;
// both callers test for null.
const element_row* find(std::string_view symbol) {
  const std::string s = two(symbol);
  for (const element_row& e : elements) {
    std::string usual = two(e.symbol);
    std::string caps = usual;
    // Builds the all-capitals spelling by raising the second character: "He" gives "HE", and the
    // blank of "H " stays a blank. The cast keeps toupper within its defined range where char is
    // signed.
    caps[1] = static_cast<char>(std::toupper(static_cast<unsigned char>(caps[1])));
    // Two spellings are accepted and no others, so "fe" and "fE" both miss the iron row.
    if (s == usual || s == caps) return &e;
  }
  return nullptr;
}

}  // namespace

// "Fe" and "FE" both give (0.62, 0.31, 0.01, 1). Deuterium "D" has no row and gets the grey below,
// not the colour of hydrogen.
std::array<float, 4> get_color_from_symbol(std::string_view symbol) {
  const element_row* e = find(symbol);
  if (!e) return {0.5f, 0.5f, 0.5f, 1.0f};
  return {e->red, e->green, e->blue, 1.0f};
}

// The radius of "O" is 1.26; a symbol without a row gets 1, which leaves a sphere scaled by it at
// its defined size.
float get_radius_from_symbol(std::string_view symbol) {
  const element_row* e = find(symbol);
  return e ? e->radius : 1.0f;
}

}  // namespace viewer::wotgl_atomic_table
