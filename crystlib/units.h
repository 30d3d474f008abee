// The unit table: integer units 1..499 naming open text files, as the suite's
// programs pass them around (5 the standard input, 6 the standard output,
// 0 the standard error). Files are read and written a record (a line) at a
// time; a trailing CR is dropped from every record read, since inputs may come
// from Windows. Errors are returned as an iostat value: 0 success, -1 end of
// file, a positive value for any other failure.
#pragma once

#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace crystlib::units {

inline constexpr int max_unit = 499;
inline constexpr int stdin_unit = 5;
inline constexpr int stdout_unit = 6;
inline constexpr int stderr_unit = 0;

inline constexpr int iostat_ok = 0;
inline constexpr int iostat_end = -1;
inline constexpr int iostat_error = 1;

// Opens a file on a unit. status: "old" (must exist), "new" (must not exist),
// "replace" (created or truncated), "unknown" (opened if present, else created;
// an existing file is kept, written from its start), "scratch" (a temporary
// file removed at close). position: "asis"/"rewind" or "append". action:
// "read", "write" or "readwrite". Comparisons ignore case. A unit already
// connected is closed first. Returns an iostat; msg (optional) gets the reason.
int open_unit(int unit, std::string_view file, std::string_view status = "unknown",
              std::string_view position = "asis", std::string_view action = "readwrite",
              std::string* msg = nullptr);
// Connects unit, for reading from its start, to a private copy of text kept
// in memory: records read, step back and rewind as from a file of that
// content, and no file is made. name is the unit's name (name_of_unit). A unit
// already connected is closed first. Returns an iostat.
int open_unit_on_text(int unit, std::string_view name, std::string_view text);
// Closes a unit; with status "delete" the file is removed. Closing a unit that
// is not connected does nothing. Units 0, 5 and 6 stay connected.
void close_unit(int unit, std::string_view status = "keep");
// Closes every unit opened by open_unit.
void close_all();

// Inquiries.
bool is_connected(int unit);
bool file_exists(std::string_view file);
// The unit connected to a file (paths compared after normalisation), 0 if none.
int unit_of_file(std::string_view file);
// The file name a unit was opened with ("" for the standard streams).
std::string name_of_unit(int unit);
// A unit in [first, last] that is not connected, 0 if none is free.
int free_unit(int first = 10, int last = max_unit);

// The UTF-8 byte-order mark some editors write before a text file's first
// line: no part of the line, whose first keyword or number it would hide.
inline constexpr std::string_view utf8_bom = "\xEF\xBB\xBF";
// The line without a byte-order mark at its start (the first line of a file).
inline void drop_utf8_bom(std::string& line) {
  if (line.starts_with(utf8_bom)) line.erase(0, utf8_bom.size());
}

// Reads the next record into line (without the line end). Returns 0, or -1 at
// end of file, or a positive value on error (unit not connected or not
// readable). The record at the start of a file drops a byte-order mark.
int read_record(int unit, std::string& line);
// As read_record, for a reader whose records cannot be longer than
// max_length characters (the line end and a CR before it not counted): a
// longer record gives iostat_record_too_long at once, with its first
// max_length characters in line, instead of being read whole (a device or
// a file of another kind may hold one line of gigabytes). A file that can
// seek stays before that record.
inline constexpr int iostat_record_too_long = 2;
int read_record_bounded(int unit, std::string& line, std::size_t max_length);
// The records of a read-only file unit whose text read_record holds in
// memory, for a reader that takes many records in turn and finds their ends
// itself: the text, and the offset of the next record to read. take()
// marks that record read as read_record marks it (backspace_unit steps back
// over it); the unit's position is set when the view ends. A view is
// usable only where read_record would give the next record from the text
// (not at the file's first record, whose byte-order mark read_record drops,
// nor after a step back on a stream); otherwise, and at the text's end, the
// caller reads with read_record. Nothing else reads the unit while a view is
// open.
class held_records {
 public:
  explicit held_records(int unit);
  ~held_records();
  held_records(const held_records&) = delete;
  held_records& operator=(const held_records&) = delete;

  bool usable() const { return text_ != nullptr; }
  const char* text() const { return text_; }
  std::size_t size() const { return size_; }
  std::size_t pos() const { return pos_; }
  // The record starting at pos() is read; the next one starts at next.
  void take(std::size_t next) {
    starts_->push_back(static_cast<long>(pos_));
    pos_ = next;
  }

 private:
  void* unit_ = nullptr;
  std::vector<long>* starts_ = nullptr;
  const char* text_ = nullptr;
  std::size_t size_ = 0, pos_ = 0, first_ = 0;
};
// Writes text and ends the record.
int write_record(int unit, std::string_view text);
// Writes a message already written on unit shown_on on the error stream too,
// unless the error stream goes to the same file or terminal (a terminal that
// shows both streams then shows the message once).
int write_error_copy(int shown_on, std::string_view text);
// Whether two connected units write to the same file or device.
bool same_destination(int unit_a, int unit_b);
// Writes text without ending the record (non-advancing output); the next
// write continues the same line.
int write_partial(int unit, std::string_view text);
// Positions the unit at its first record.
int rewind_unit(int unit);
// Steps back one record: the next read returns the record just read.
int backspace_unit(int unit);
// An upper bound on the records a unit can still give (its bytes left, plus
// one), for a reader that must check a count read from the file before it
// allocates for it; -1 when the unit cannot tell (a pipe, the terminal).
long long records_left_bound(int unit);
// Flushes pending output.
void flush_unit(int unit);

// Failed output. A write, flush or close of a file unit that fails (a full
// disk, a file-size limit, an I/O error) is recorded for the unit's file:
// the first such file stays named until clear_write_failures. When a handler
// is set, it is called once for the first failure, after the unit's state is
// settled, so that a program can stop at once (it may throw); later failures
// are only recorded. The standard units are not tracked.
using write_failure_handler = void (*)(int unit, const std::string& file);
void set_write_failure_handler(write_failure_handler handler);
// The file of the first failed output since the last clear ("" when none).
std::string first_write_failure();
void clear_write_failures();

// A check of every file about to be opened for writing (open_unit with an
// action that writes, other than a scratch file, and the two replacing
// writers below), called with its name before the file is created or
// emptied; a program sets one to refuse a name (it may throw). None is set
// at the start.
using output_check = void (*)(const std::string& file);
void set_output_check(output_check check);

// A file name as given by a user or a control file, with either separator,
// turned into a path this system opens: backslashes become slashes.
std::string native_path(std::string_view file);

// The name of an existing file whatever the case of its name: the name as
// given when that file exists, else the first file of the same directory (in
// sorted order) whose name differs only in case ("Arag.HKL" finds
// "arag.hkl"), with the directory part as given. Empty when none exists.
std::string find_any_case(std::string_view file);

// Writes a whole text file: the lines go to a temporary of its own, created
// exclusively in the file's directory, which is flushed to disk and then
// renamed into place, so that a failure never leaves a half-written file
// where a good one stood. The file keeps its mode; a symbolic link is written
// through to the file it names; a file the user may not write is refused. A
// unit open on the file is closed first. Returns 0, or a positive iostat with
// *msg (optional) saying whether opening or writing failed ("open" /
// "write"); on failure the old file is untouched and no temporary is left.
int write_file_replacing(std::string_view file, std::span<const std::string> lines, std::string* msg = nullptr);
// The same for a binary file given whole as its bytes (maps, densities).
int write_bytes_replacing(std::string_view file, std::string_view bytes, std::string* msg = nullptr);

// Replacements put in place together. While a batch is open the two writers
// above write and check their temporaries as always (and report failures as
// always) but leave them pending: the files are flushed to disk and renamed
// into place, in the order written, when the outermost batch ends (or at
// finish_replacements, or when the program exits). Waiting for the disk
// once for several files is what saves the time. The renames of a batch are
// not flushed with their directory: a crash soon after may undo them (the
// old files then stand, whole, the new ones beside them as hidden
// temporaries), never leave part of a file. A file written again, or opened
// through a unit, while its replacement is pending has the pending
// replacements put in place first; another reader of such a file calls
// finish_replacements before it reads.
class replacement_batch {
 public:
  replacement_batch();
  ~replacement_batch();
  replacement_batch(const replacement_batch&) = delete;
  replacement_batch& operator=(const replacement_batch&) = delete;
};
// Puts every pending replacement in place now. Returns 0, or a positive
// iostat with *msg (optional) the first file that could not be put in place
// since the last call, here or when pending files were put in place before
// (its old file untouched, its temporary removed). A program checks it when
// its files must be in place; a batch that ends leaves a failure to it.
int finish_replacements(std::string* msg = nullptr);
// Whether a replacement of the file (as named to the writer) is pending.
bool replacement_pending(std::string_view file);
// In an open batch: writes the file as write_file_replacing does and puts
// every pending replacement in place at once, calling decide() in this
// thread while the files go to disk; the file is put in place only when
// decide() returns true, else its temporary is removed and the old file is
// left as it is. Returns 0 when it did so (a failure to put a file in place
// is left to finish_replacements, as at the end of a batch); a positive
// iostat, with nothing written, settled or decided, outside a batch, with a
// batch too long to take the file, or when the file cannot be written.
int write_file_replacing_if(std::string_view file, std::span<const std::string> lines,
                            const std::function<bool()>& decide);

// Giving back the disk space of the files a replacement displaces costs the
// process a wait on this kind of disk (the system frees the old file's
// blocks inside the rename that drops its last name, a few ms each). With
// the hold on, settling keeps each displaced file open across its rename, so
// that the rename only moves names, and release_displaced_files hands the
// held files to a short-lived child process that lets them go after this
// process has dropped its own descriptors: a program that is about to exit
// thereby leaves the freeing to the system's own pace instead of waiting for
// it. The names on disk, their order and what a crash leaves are as without
// the hold (a held file has no name left; the system frees it at the latest
// when the child ends, or at the next mount after a crash).
void hold_displaced_files(bool on);
// A descriptor on a file whose last name is gone (a removed lock file): held
// and released with the displaced files while the hold is on, else closed
// now.
void close_when_released(int fd);
// Releases the held files as above; returns the child's process number (the
// caller may wait for it; a program that exits need not), 0 when nothing was
// held, -1 when no child could be started (the files are then closed here).
int release_displaced_files();

// Two names given by a user that name one file: the same file of the system
// when both exist (through a symbolic or hard link, "./", or a case that a
// folder ignores), else the same path once the separators are turned and
// the paths made canonical as far as they exist; false when either is blank.
bool same_file(std::string_view a, std::string_view b);

// A text file written through a unit and put in place only when complete:
// open_unit_staged opens the unit (for writing) on "<file>.part" beside the
// file, commit_unit_staged closes it and renames the temporary into place, so
// that a run that fails half-way never leaves a half-written file where a
// good one stood; discard_unit_staged closes it and removes the temporary.
// Both return an iostat (msg, when given, says what failed).
int open_unit_staged(int unit, std::string_view file, std::string* msg = nullptr);
int commit_unit_staged(int unit, std::string* msg = nullptr);
void discard_unit_staged(int unit);

// Redirects a standard unit (0, 5 or 6) to a file or back (empty name), for
// programs whose output goes to a log file and for tests that capture it.
int redirect_standard(int unit, std::string_view file, bool append = false);

}  // namespace crystlib::units
