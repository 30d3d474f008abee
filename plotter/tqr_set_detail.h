// Line helpers shared by the two halves of the settings reader and by its
// writer (tqr_set.cpp, tqr_set1.cpp).
#pragma once

#include <string>
#include <string_view>

namespace tarquil::settings::detail {

std::string trim(std::string_view s);  // without leading and trailing blanks
std::string upper(std::string s);
std::string lower(std::string s);
// Rewinds the unit and looks for the section (0: no file): false when it is
// missing or its first matching line is a comment. Lines that hold the name
// but are no "[...]" header (the name in a setting's text) are passed over.
bool search(int unit, std::string_view name);
// The next line, cut to width characters; false at the end or on an error.
bool next_line(int unit, std::string& line, std::size_t width = 132);
// The column count of the line; false when the counter finds it invalid.
bool count_values(const std::string& line, int& n);

}  // namespace tarquil::settings::detail
