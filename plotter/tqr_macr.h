// Module macros of the older plotter: the shared text helpers, with the
// plotter's status flags (Lecture_ok, ier, logging) and its plot extremes
// where a routine uses them.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "tools/text_helpers/text_helpers.h"

namespace tarquil::macros {

using text_helpers::chaine_caractere;
using text_helpers::decode_rgb_color;
using text_helpers::determ_format;
using text_helpers::format_ecriture;
using text_helpers::get_name_directory;
using text_helpers::get_rgb_color;
using text_helpers::get_texte;
using text_helpers::l_case;
using text_helpers::lower_case;
using text_helpers::remove_character_left;
using text_helpers::test_extension;
using text_helpers::transf_variable_text_formate;
using text_helpers::u_case;
using text_helpers::upper_case;
using text_helpers::verif_logical_item;
using text_helpers::wait;
using text_helpers::without_car;

// Column count of a data line; sets Lecture_ok (a blank line or a "-NaN"
// item clears it). While a UXD or an XRDML file is read the items are not
// tested and a non-blank line leaves Lecture_ok as it was.
void nombre_de_colonnes(std::string_view line, int& count);

// The settings file's section search: a line beginning with "!" or "#"
// that holds the key ends the search, not found.
void recherche(int unit, std::string& key, bool& found, std::string& line);

// Makes a display range valid against the data extremes Xmini..Xmaxi and
// Ymini..Ymaxi: a range wholly outside the data becomes the data range, an
// empty range is widened (by 1 each way near zero, else by 5 per cent).
void test_min_max(float& xmin, float& xmax, float& ymin, float& ymax);

// First point of the pattern on screen whose abscissa exceeds value; index
// is unchanged when none does.
void determine_indice(float value, int& index);

// Reports the status ier of the last read or open: 0 or negative sets
// Lecture_ok; positive clears it and shows the message under "ERROR in file
// <file>", or, without a message, "! Problem !" under the file name, and
// writes the report to the log when logging is on.
void gestion_des_erreurs(std::string_view file, std::optional<std::string_view> message = std::nullopt);

// After a save dialog whose name took the extension (test_extension): the
// dialog asked about the name typed, not about this file. Where it stands,
// a Yes/No box asks before it is replaced; true when it may be written.
bool may_replace(const std::string& file);

}  // namespace tarquil::macros
