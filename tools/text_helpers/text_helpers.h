// Text, format and colour helpers shared by the older plotter and the two
// indexers' front ends: column counts of data lines, the search of a section
// line in a settings file, the shortest number format of a dialog field,
// path and extension handling, and the "RGB(r,g,b)" colour texts of their
// settings files. The routines keep no state; the programs keep their status
// flags themselves and pass them in.
#pragma once

#include <string>
#include <string_view>

#include "crystlib/otl_string_util_text.h"

namespace text_helpers {

// Number of blank-separated columns of a data line, left-adjusted first. A
// double-quoted title counts as one column with what precedes it: counting
// starts after the last double quote. A blank line gives 1 and clears ok.
// With test_nan, the items of the line are read as free-format texts, and
// an item "-NaN" shows the warning " ==> Error reading: string  k is -NaN !!"
// (titled "WARNING:") and clears ok; a line that passes sets ok. Without
// test_nan a non-blank line leaves ok as it was.
void nombre_de_colonnes(std::string_view line, int& count, bool& ok, bool test_nan = true);

// Removes the character from the left end of text as long as it stands
// there, left-adjusting after each removal ("#> text" with '#' then '>').
void remove_character_left(char c, std::string& text);

// Next line of the unit that does not begin with "!", left-adjusted.
// Returns the read status: 0, negative at the end of the file, positive on a
// read error (line then holds what was last read).
int get_texte(int unit, std::string& line);

// Number of decimals (0 to max_decimals) the single-precision value needs:
// its fraction times 10^max_decimals rounded to the nearest integer, less
// the trailing zeros; a fraction that rounds up to 1 takes max_decimals.
void determ_format(float value, int& decimals, int max_decimals = 8);
// The format of the value: "(In)" with 0 decimals (n the width of its
// integer part), else "(Fw.d)" with w the width of its fixed-point text.
void format_ecriture(float value, int decimals, std::string& format);
// The value as the shortest text its decimals need ("2", "-3.25", "0.5"),
// with at most max_decimals decimals.
void transf_variable_text_formate(float value, std::string& text, int max_decimals = 8);

// Splits a path at its last separator ('/' or '\'): directory up to and
// including it (empty without one), name after it.
void get_name_directory(std::string_view path, std::string& name, std::string& directory);

// Reads the unit from its position for the first line holding key, compared
// in lower case anywhere in the line. The key is turned to lower case in
// place; line keeps the left-adjusted, lower-case form of the last line
// read. found is set unless that line begins with one of comment_marks
// (the search then ends there, not found); end of file or a read error end
// it not found.
// With skip_comments, lines beginning with a comment mark are passed over
// and the search goes on.
void recherche(int unit, std::string& key, bool& found, std::string& line, std::string_view comment_marks = "!#",
               bool skip_comments = false);

void lower_case(std::string& text);
void upper_case(std::string& text);
using crystlib::string_utilities::l_case;
using crystlib::string_utilities::u_case;

// Removes every occurrence of c (not a blank) from text.
void without_car(std::string& text, char c);

// Waits the given time on the monotonic clock; the kit handles messages
// meanwhile, so windows repaint and buttons act.
void wait(float seconds);

// A name without any "." gets the extension (given with its dot).
void test_extension(std::string& name, std::string_view extension);

// Colour value (red + 256 green + 65536 blue) of a text "RGB(r,g,b)": the
// three integers between "(" and the first ",", the first and the last ","
// and the last "," and ")". ok false and colour unchanged when one does not
// read or the value passes what an integer holds; the letters before "("
// and the ranges of the components are not looked at.
void decode_rgb_color(std::string_view text, int& colour, bool& ok);
// "RGB(rrr,ggg,bbb)", each component right-justified in 3 characters.
void get_rgb_color(int colour, std::string& text);

// "T" or "F".
void verif_logical_item(bool flag, std::string& c);

// The integer as a left-adjusted text.
void chaine_caractere(int n, std::string& text);

}  // namespace text_helpers
