// Module symmetry_tables: the space-group reference tables of the library.
// Spgr_Info holds the 612 tabulated space-group settings (number, symbols,
// Laue class, point group, asymmetric-unit box, setting tag), System_Equiv the
// Schoenflies symbol and four setting transformations of each of the 230
// types, Wyckoff_Info the special Wyckoff positions of 273 settings, and a
// private table the generator texts of the 230 groups. Every table is absent
// at program start, is built from constants compiled into the library by its
// set_ routine and freed by its remove_ routine; nothing is read from a file.
#pragma once

#include <string>
#include <string_view>

#include "crystlib/farray.h"
#include "crystlib/fsmall.h"

namespace crystlib::symmetry_tables {

// Row counts of the tables.
inline constexpr int num_spgr_info = 612;
inline constexpr int num_system_equiv = 230;
inline constexpr int num_wyckoff_info = 273;
inline constexpr int num_it_gen = 230;
// Orbit slots of a Wyckoff row (the orbit slots of a space group's record).
inline constexpr int wyckoff_orbit_slots = 26;
// Longest coordinate text of a Wyckoff position in the constant rows.
inline constexpr int wyckoff_text_len = 24;
// Longest text of it_gen_table (columns 1 to 120).
inline constexpr int it_gen_length = 120;

// One tabulated setting. HM (12 characters) is upper case, origin choice 1
// with ":1", rhombohedral axes with ":R"; Hall (16) in Hall's case; Laue and
// Pg index the Laue-class and point-group lists; Asu is the box of an
// asymmetric unit, lower x y z then upper x y z, in 24ths of the cell edges;
// Inf_Extra (5) the setting tag ("b1", "cab", "2", "H", ...), empty for none.
struct setting_row_type {
  int N = 0;
  std::string HM;
  std::string Hall;
  int Laue = 0;
  int Pg = 0;
  fvec<int, 6> Asu{};
  std::string Inf_Extra;
};

// One space-group type: Schoenflies symbol (6 characters, "C5_2h") and the
// transformations r' = R r + t from the standard setting to the settings ML
// (17 characters), KO (18), BC (32) and ZA (18), each one operator text; the
// leading blank of the KO, BC and ZA texts is part of the text.
struct equiv_row_type {
  std::string SC;
  std::string ML;
  std::string KO;
  std::string BC;
  std::string ZA;
};

// One setting of the Wyckoff table: its key HM (12 characters, upper case,
// ":1"/":2" for origin choices, ":R" for rhombohedral axes), the number of
// special positions Norbit, and in Corbit(1..Norbit) the representative of the
// position of letter a, b, ... as a coordinate text (24 characters at most);
// the slots after Norbit are empty.
struct wyckoff_row_type {
  std::string HM;
  int Norbit = 0;
  fvec<std::string, wyckoff_orbit_slots> Corbit{};
};

// The tables, rows numbered from 1; unallocated means absent.
inline farray<setting_row_type, 1> Spgr_Info;
inline farray<equiv_row_type, 1> System_Equiv;
inline farray<wyckoff_row_type, 1> Wyckoff_Info;

// Error state of get_generators.
inline bool err_symtab = false;
inline std::string err_mess_symtab;

// Fillers: create the table when absent, then store every row again.
void set_spgr_info();
void set_system_equiv();
void set_wyckoff_info();
// Stores the 230 generator texts and marks the generator table as filled.
void set_it_gen();

// Releases: free the table when present; nothing happens otherwise.
void remove_spgr_info();
void remove_system_equiv();
void remove_wyckoff_info();

// Generator list of a space group given by number ("14") or by its standard
// Hermann-Mauguin symbol ("P 21/c", any case, with the table's blanks; the
// whole symbol must match, blanks around it aside). genstr receives columns 12 to 120 of the
// group's text (a blank, then the operators separated by "; ") cut to
// genstr_len characters. A number outside 1 to 230 gives " x,y,z"; an unknown
// symbol, or a text of blanks, leaves genstr unchanged. Both failures set
// err_symtab and err_mess_symtab; a success clears err_symtab only.
void get_generators(std::string_view spg, std::string& genstr, int genstr_len = 130);

// Look-ups of a tabulated setting (the tables are filled when absent).
// get_spgr_info_row: the row of Spgr_Info for a Hermann-Mauguin symbol (the
// table's spelling, any case, surrounding blanks ignored), else for a Hall
// symbol (compared in upper case), else for a number 1 to 230 (the group's
// first row); 0 when nothing matches.
int get_spgr_info_row(std::string_view text);
// get_wyckoff_row: the row of Wyckoff_Info that holds the positions of a
// setting: the row whose key is the text (upper-cased, blanks around it
// ignored), else the row of the setting that get_spgr_info_row finds, so that
// "P N N N" finds "P N N N:2", "P 1 21/C 1" finds "P 21/C", "I A 3 D" finds
// "I A -3 D", "48" finds "P N N N:1"; 0 when the setting has no Wyckoff row.
int get_wyckoff_row(std::string_view text);
// The row of Wyckoff_Info of row `row` of Spgr_Info (same operators), 0 when
// there is none or the row number is outside 1 to 612.
int wyckoff_row_of_setting(int row);

// Constant rows of the tables (generated sources).
namespace detail {
// The texts of a setting held in its row (no pointer: no relocation at start,
// read-only pages read only where a row is read).
struct setting_data {
  int N;
  char HM[13];
  char Hall[17];
  int Laue;
  int Pg;
  int Asu[6];
  char Inf_Extra[6];
};
// (Texts held in the row, as in setting_data: no relocation at start.)
struct equiv_data {
  char SC[7];
  char ML[18];
  char KO[19];
  char BC[33];
  char ZA[19];
};
// Texts held in the row rather than pointed to: the table holds no pointer,
// so it needs no relocation when the program starts and stays in read-only
// pages that are read only where a run reads a row (273 rows of 26 texts). An
// empty text is an empty slot.
struct wyckoff_data {
  char HM[13];
  int Norbit;
  char Corbit[wyckoff_orbit_slots][wyckoff_text_len + 1];
};
extern const setting_data spgr_info_data[num_spgr_info];
extern const char* const it_gen_data[num_it_gen];
extern const int spgr_wyckoff_row[num_spgr_info];
extern const equiv_data system_equiv_data[num_system_equiv];
extern const wyckoff_data wyckoff_info_data[num_wyckoff_info];

// The generator texts (columns 1 to 120 without trailing blanks) and whether
// set_it_gen has stored them; private to the module.
inline farray<std::string, 1> it_gen_table;
inline bool it_gen_filled = false;
}  // namespace detail

}  // namespace crystlib::symmetry_tables
