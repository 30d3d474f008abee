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

// Builds the group of symbol_text into group.
//   symbol_text: a Hermann-Mauguin symbol of the settings table in the
//     spellings crystallographers use (any case, blanks or tabs, compact
//     "P21/c", suffixes ":1" ":2" ":H" ":R" or "H"/"R" after a blank, full
//     symbols "P 2/m 2/m 2/m", screws "2_1" or "2(1)", e-glides "Cmce",
//     "B b m b", "H" for the rhombohedral lattice on hexagonal axes "H -3 m",
//     a short monoclinic symbol "B 2/b" for the first tabulated setting of
//     unique axis b, c or a), a full monoclinic symbol of another cell
//     ("C 1 1 2", built from the symbol), an integer 1 to 230, or a Hall
//     symbol by Hall's implied axes (after "Hall:" it is read as one
//     whatever else it might be); at most 40 characters, the record keeps 20;
//   gen_texts, n_gen: operator texts in the x,y,z form, the first n_gen used
//     (modes "GEN" and "FIX", or a text found nowhere in the tables);
//   mode: "HMS", "ITC", "HAL", "GEN" or "FIX" (first three characters, any
//     case, leading blanks ignored); absent: the symbol is looked up in the
//     settings table (a number gives the group's first setting, built from
//     its Hall symbol) and built from its Hermann-Mauguin symbol, another
//     spelling from the row's Hall symbol; a text found nowhere is read as a
//     Hall symbol;
//   use_hall: when present (its value is not looked at) and mode is absent,
//     a tabulated symbol is built from the table's Hall symbol.
// Every group a builder returns is checked to be closed (modulo the lattice
// translations); an open list is an error, never a result (but for
// set_spacegroup_listed). The groups of the
// constant settings table built from their own symbols with mode and
// gen_texts absent are closed (the tests check every row), and are not
// checked again. Failures set
// Err_Symm and Err_Mess_Symm, naming the text; the record is then not to be
// used. The settings and Wyckoff tables are filled by the first call and kept.
void set_spacegroup(std::string_view symbol_text, group_symmetry_type& group,
                    std::optional<std::span<const std::string>> gen_texts = std::nullopt,
                    std::optional<int> n_gen = std::nullopt, std::optional<std::string_view> mode = std::nullopt,
                    std::optional<std::string_view> use_hall = std::nullopt);

// As set_spacegroup(symbol_text, group) without the Wyckoff positions:
// group.Wyckoff stays empty (no orbit). For a group that serves only by its
// operators, lattice and classes (the group whose reflections are listed),
// forming every orbit's positions costs more than the rest of the build.
void set_spacegroup_operators(std::string_view symbol_text, group_symmetry_type& group);

// As set_spacegroup(symbol_text, group, texts, n_texts, "FIX"), the list
// taken as it stands, without the check that it is closed: the operators of
// a magnetic phase's atoms (each carrying the first atom of a site to one of
// the others, with its moment's matrices or basis functions) are one per
// atom of the orbit, which need not make a group.
void set_spacegroup_listed(std::string_view symbol_text, group_symmetry_type& group,
                           std::span<const std::string> texts, int n_texts);

}  // namespace crystlib::crystallographic_symmetry
