// Module read_pcr_mod: the reader of the control file (".pcr"), the engine's
// input. read_pcr takes the title, the header lines and the global block of
// the file (job flags, file names, output options, instrument lines, ranges,
// background points, excluded regions, additional scattering factors) and
// hands over to read_phases for the per-pattern global parameters, the phase
// blocks and the closing block. Both forms of the file are read: the
// single-pattern form (one job, output and refinement line) and the
// multi-pattern form headed by the "NPATT" and "W_PAT" lines; S_format of the
// parameter model remembers which one the file used, for the writer.
//
// Failures are reported through the line reader's error state: iErr_fmt set
// and the lines of Mess_FindFMT, which always name the file, the line number
// and the line; or, for a resolution file, through file_error.
#pragma once

#include <initializer_list>
#include <span>
#include <string>
#include <string_view>

#include "crystlib/farray.h"
#include "crystlib/fortran_format.h"
#include "engine/afpd_par.h"

namespace engine::read_pcr_mod {

// The last line read by the line reader (at most 256 characters), the
// template it was checked against and the format built from it.
inline std::string aLine;
inline std::string FMTfields;
inline std::string FMTformat;
// One integer per pattern, cleared at every reading.
inline crystlib::farray<int, 1> i_ray = crystlib::farray<int, 1>(tessival_params::NPATT);

// Reads the whole control file open on unit 1, from its first line, into the
// parameter model.
void read_pcr();

// Reads the second half of the file: the number of refined parameters, the
// per-pattern global lines, the phase blocks and the closing block (limits,
// search or single-crystal settings, linear restraints).
void read_phases();

// Readers of one phase block (phase n): its conditions (nat receives the
// number of atoms), its atoms, its profile blocks and its constraints.
void read_phcond(int n, int& nat);
void read_phatom(int n, int nat);
void read_phprof(int n);
void read_constrain(int n);

// The symmetry of phase n after its space-group line: the operators of the
// group built from the symbol, or the operator lines of the file (text or
// numeric) with their magnetic and displacement matrices or basis functions;
// nmat bounds the matrices of one operator.
void read_symmetry(int n, const std::string& symb, int nmat);
// The special reflections of phase n in pattern ip, the last lines of its
// profile block.
void read_special_refl(int n, int ip);

// Label tests of the rigid-body atom lines: the label holds a number that
// reads as 1 (C1, Fe1), or it holds none of the digits 1 to 9 (O, Ow).
bool is_first(std::string_view label);
bool is_free(std::string_view label);
// Status and value of the last number is_first read (0 before each call).
inline int ier_first = 0;
inline int num_first = 0;

// Helpers shared by the source files of the reader.
namespace detail {
// The control file's unit, the length of a data line and of its format, and
// the length of a line read whole.
inline constexpr int pcr_unit = 1;
inline constexpr int line_buffer = 256;
inline constexpr int format_buffer = 132;
inline constexpr int header_line = 132;
// Number of phase blocks the job line announced (Nph as read, before a 0 is
// taken as one phase): the phase loop reads that many blocks.
inline int nph_file = 0;

// The name of the control file for messages.
std::string control_file_name();
// The last message line: the line number and the file's name.
std::string line_number_text(int nline);
// Records an error of the control file found by the reader itself:
// iErr_fmt = 100 and Mess_FindFMT holds the message lines (at most three),
// the offending line in quotes and its number with the file's name.
void set_pcr_error(std::initializer_list<std::string_view> lines, std::string_view line, int nline);
// Error of a count beyond its store: the count, the limit and "Too many ...".
bool capacity_error(std::string_view what, int value, int limit, std::string_view line, int nline);
// Adds the file's name to the line reader's own message lines.
void name_file_in_message();
// Reads the next line of the control file whole, left-adjusted, tabs as
// blanks, cut to maxlen characters, counting it in the line reader's
// counter. Returns the read status.
int read_whole(std::string& line, int maxlen);
// The same, skipping lines that begin with "!".
int read_noncomment(std::string& line, int maxlen);
// Steps the file back over the line just read whole.
void step_back();
// Fetches the next data line into aLine against the template (the line
// reader skips comment and empty lines); false with the error state set on
// failure. data_items also reads the items from it, take_items reads them
// from the line fetched last.
bool data_line(std::string_view tmpl);
bool data_items(std::string_view tmpl, crystlib::fortran_format::in_list items);
bool take_items(crystlib::fortran_format::in_list items);
bool take_items(std::span<const crystlib::fortran_format::in_item> items);
// Free-format read of the items from a text; false when it cannot be read.
bool free_read(std::string_view text, crystlib::fortran_format::in_list items);
// Number of blank- or tab-separated items of a line, and the k-th of them.
int count_items(std::string_view line);
std::string item_text(std::string_view line, int k);
// Splits a data-file name at its first "." into FILEDAT and EXTDAT of the
// pattern.
void split_data_name(std::string_view text, int ipat);

// The phase whose cell-transformation lines are still to be read (0 when
// none): set by read_phcond, cleared by the reader that takes the lines (the
// atom reader, or the profile reader for a phase without atom lines).
inline int cell_lines_phase = 0;
// The phase number as the messages write it (i3).
std::string phase_text(int n);
// Fetches a data line against tmpl and reads the items from it.
bool read_line(std::string_view tmpl, std::span<const crystlib::fortran_format::in_item> items);
// Reads count integers into the given places, at most per_line of them from
// each data line, over as many lines as they fill.
bool read_int_lines(std::span<int* const> places, int per_line);
// Reads the cell-transformation lines of phase n when its Jdi asks for them.
bool read_cell_transformation(int n);
}  // namespace detail

}  // namespace engine::read_pcr_mod
