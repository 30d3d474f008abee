// Building a space group: set_spacegroup, the one entry through which every
// program of the suite fills a group_symmetry_type, from a Hermann-Mauguin
// symbol, a number, a Hall symbol, generator texts, the generators of the
// International Tables or a complete operator list.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace crystlib::crystallographic_symmetry {

struct group_symmetry_type;

// Largest number of operator texts set_spacegroup accepts in gen_texts (the
// CIF reader passes up to 192).
inline constexpr int Max_Gen_Texts = 192;

// Builds the group of symbol_text (its first 20 characters count) into group.
//   gen_texts, n_gen: operator texts in the x,y,z form, the first n_gen used
//     (modes "GEN" and "FIX", or a text found nowhere in the tables);
//   mode: "HMS", "ITC", "HAL", "GEN" or "FIX" (first three characters, any
//     case, leading blanks ignored); absent: the symbol is looked up in the
//     settings table (a number gives the group's first setting, built from
//     its Hall symbol) and built from its Hermann-Mauguin symbol;
//   use_hall: when present (its value is not looked at) and mode is absent,
//     a tabulated symbol is built from the table's Hall symbol.
// Failures set Err_Symm and Err_Mess_Symm; the record is then not to be used.
void set_spacegroup(std::string_view symbol_text, group_symmetry_type& group,
                    std::optional<std::span<const std::string>> gen_texts = std::nullopt,
                    std::optional<int> n_gen = std::nullopt, std::optional<std::string_view> mode = std::nullopt,
                    std::optional<std::string_view> use_hall = std::nullopt);

}  // namespace crystlib::crystallographic_symmetry
