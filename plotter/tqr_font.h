// The text-font and legend-position lines of the plotter's settings file and
// of its two plot files (".tgf" and ".tqr"). A font line holds a label ending
// in a colon and two blanks, the typeface in 20 characters, 5 blanks, the
// point size (I3) and the italic, underline, strikeout and bold flags ("T"
// or "F"), each after 10 blanks; a legend line holds a label ending in a
// colon, x and y as fractions of the plot window and a rotation in degrees.
#pragma once

#include <string_view>

namespace tarquil::fonts {

// Makes the font of a font line (the typeface starts two characters after
// the first colon) with escapement 0. A line blank after its colon, or one
// that does not read, leaves font as it was.
void read_font_params(std::string_view line, int& font);

// Reads the next line of the unit as a legend line. A read failure clears
// found (never set here); a line blank after its colon changes nothing; x,
// y and the rotation that do not all read clear found (the values read
// before the failure may have changed: callers restore their defaults).
void read_legende_positions(int unit, float& x, float& y, float& rotation, bool& found);

// Writes the heading and the font lines of a kind: "set" (the settings file:
// a blank line first, eight fonts with the hkl indices), "tgf" (the plot
// graphics file: seven fonts, "#" labels, the X legend in "Symbol" when it
// reads "2 Theta (deg.)"), any other kind as "tqr" (seven fonts). Returns the
// write status of the unit (0 on success).
int write_text_fonts(int unit, std::string_view kind);

}  // namespace tarquil::fonts
