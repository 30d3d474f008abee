// Font and legend lines of the settings and plot files.
#include "plotter/tqr_font.h"

#include <cmath>
#include <string>
#include <vector>

#include "crystlib/fortran_format.h"
#include "crystlib/units.h"
#include "platform/realwin/realwin.h"
#include "plotter/tqr_def.h"
#include "plotter/tqr_macr.h"

namespace tarquil::fonts {

namespace ff = crystlib::fortran_format;
namespace tp = tarquil::tarquil_params;

namespace {

// Counterpart of the format in read_font_params, which lacks the leading A because it starts after
// the label. The two must change together, or lines written here no longer read back.
constexpr std::string_view font_line_format = "(A,A20,5X,I3,4(10X,A1))";

// The text after the first colon (after position 0 when there is none),
// without trailing blanks; empty when it is blank.
std::string_view after_colon(std::string_view line, std::size_t& colon) {
  const std::size_t c = line.find(':');
  // The index of the first character after the colon equals the colon's 1-based position, so one
  // number serves both uses. In " X legend     :  " the colon has index 14 and this value is 15.
  colon = c == std::string_view::npos ? 0 : c + 1;  // 1-based position, 0 when absent
  const std::size_t end = line.find_last_not_of(' ');
  // When the colon is the last non-blank character, end is colon - 1 and no text follows it.
  if (end == std::string_view::npos || end < colon) return {};
  std::string_view rest = line.substr(colon, end + 1 - colon);
  return rest.find_first_not_of(' ') == std::string_view::npos ? std::string_view{} : rest;
}

// The label is a view, so it must refer to text that outlives the entry; write_text_fonts gives it
// string literals. The font is a handle that get_font_data resolves when the line is written.
struct font_entry {
  std::string_view label;
  int font;
};

}  // namespace

// The fields are read into locals and font is replaced by the last statement only, so each early
// return keeps the caller's handle.
void read_font_params(std::string_view line, int& font) {
  std::size_t colon = 0;
  if (after_colon(line, colon).empty()) return;
  const std::size_t end = line.find_last_not_of(' ') + 1;
  // With the colon at 15 the typeface starts at index 17. The fields stand in fixed columns
  // counted from here, so leading blanks must not be trimmed.
  const std::size_t start = colon + 2;  // two characters after the colon
  // Text confined to the two characters after the colon, as in "X:ab", gives start 4 and end 4,
  // hence no typeface.
  if (start >= end) return;
  std::string face, italic, underline, strikeout, bold;
  int size = 0;
  const std::string_view fields = line.substr(start, end - start);
  if (ff::read(fields, "(A20,5X,I3,4(10X,A1))",
               {ff::in_item::text(face, 20), size, ff::in_item::text(italic, 1), ff::in_item::text(underline, 1),
                ff::in_item::text(strikeout, 1), ff::in_item::text(bold, 1)})
          .iostat != 0)
    return;
  realwin::font_data f;
  // For an all-blank face the search returns npos, and npos + 1 wraps to 0, which gives an empty
  // name.
  f.face = face.substr(0, face.find_last_not_of(' ') + 1);
  f.size = size;
  // Only a capital T sets a flag; a blank or another letter leaves it false.
  f.italic = italic == "T";
  f.underline = underline == "T";
  f.strikeout = strikeout == "T";
  f.bold = bold == "T";
  // The line holds no rotation: the font keeps the one it had (the Y
  // legend's font stands at 90 degrees).
  f.angle = font > 0 ? realwin::get_font_data(font).angle : 0;
  font = realwin::select_font(f);
}

void read_legende_positions(int unit, float& x, float& y, float& rotation, bool& found) {
  std::string line;
  if (crystlib::units::read_record(unit, line) != 0) {
    found = false;
    return;
  }
  std::size_t colon = 0;
  const std::string_view rest = after_colon(line, colon);
  if (rest.empty()) return;
  // The three values go straight into the caller's variables, with no local copy to fall back on.
  if (ff::read(rest, "*", {x, y, rotation}).iostat != 0) {
    found = false;
    return;
  }
  // A place or rotation that its field of the written line (F6.3, F5.1)
  // cannot hold, or that is no finite number, is refused as an unreadable
  // line is: written back, it would read as asterisks.
  const auto fits = [](float v, const char* format) {
    // F6.3 holds -9.999 to 99.999 and F5.1 holds -99.9 to 999.9. Testing the formatted text also
    // catches rounding: 99.9996 would become 100.000, which needs seven columns.
    return std::isfinite(v) && ff::write(format, {v}).find('*') == std::string::npos;
  };
  if (!fits(x, "(F6.3)") || !fits(y, "(F6.3)") || !fits(rotation, "(F5.1)")) found = false;
}

int write_text_fonts(int unit, std::string_view kind) {
  std::vector<std::string> lines;
  std::vector<font_entry> entries;
  if (kind == "set") {
    lines.push_back("");
    lines.push_back("[TEXT FONTS]    Typeface               point     italic  underline  strikeout       bold");
    entries = {{" main title   :  ", tp::legend_main.font}, {" X legend     :  ", tp::legend_X.font},
               {" Y legend     :  ", tp::legend_Y.font},    {" X graduations:  ", tp::grad_X.font},
               {" Y graduations:  ", tp::grad_Y.font},      {" file name    :  ", tp::legend_filename.font},
               {" (hkl) indices:  ", tp::indices_hkl.font}, {" dialog boxes :  ", tp::dialog_box_font}};
  } else if (kind == "tgf") {
    lines.push_back("# TEXT FONTS:     Typeface               point     italic  underline  strikeout       bold");
    // These labels have 18 characters against 17 in the other kinds. Both read back, since the
    // reader counts from the colon and not from the line's start.
    entries = {{"#    MAIN TITLE:  ", tp::legend_main.font}, {"#      X LEGEND:  ", tp::legend_X.font},
               {"#      Y LEGEND:  ", tp::legend_Y.font},    {"# X GRADUATIONS:  ", tp::grad_X.font},
               {"# Y GRADUATIONS:  ", tp::grad_Y.font},      {"#     FILE NAME:  ", tp::legend_filename.font},
               {"# dialog boxes :  ", tp::dialog_box_font}};
  } else {
    lines.push_back("[TEXT FONTS]:    Typeface               point     italic  underline  strikeout       bold");
    entries = {{" main title   :  ", tp::legend_main.font}, {" X legend     :  ", tp::legend_X.font},
               {" Y legend     :  ", tp::legend_Y.font},    {" X graduations:  ", tp::grad_X.font},
               {" Y graduations:  ", tp::grad_Y.font},      {" file name    :  ", tp::legend_filename.font},
               {" dialog boxes :  ", tp::dialog_box_font}};
  }
  // The X legend must stay second in the list, because the loop recognises it by k == 1.
  const bool symbol_x = kind == "tgf" && tp::legend_X.text == "2 Theta (deg.)";
  std::string it, un, st, bo;
  for (std::size_t k = 0; k < entries.size(); ++k) {
    const realwin::font_data f = realwin::get_font_data(entries[k].font);
    macros::verif_logical_item(f.italic, it);
    macros::verif_logical_item(f.underline, un);
    macros::verif_logical_item(f.strikeout, st);
    macros::verif_logical_item(f.bold, bo);
    // Only the written typeface is replaced; the size and the flags still come from the legend's
    // own font.
    const std::string face = symbol_x && k == 1 ? std::string("Symbol") : f.face;
    lines.push_back(ff::write(font_line_format, {std::string(entries[k].label), ff::out_item::text(face, 20), f.size,
                                                 it, un, st, bo}));
  }
  // The lines are complete before the first is written. The first failure ends the loop, with the
  // earlier lines already in the unit.
  for (const std::string& l : lines) {
    const int ios = crystlib::units::write_record(unit, l);
    if (ios != 0) return ios;
  }
  return 0;
}

}  // namespace tarquil::fonts
