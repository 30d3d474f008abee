// The control-file commands of the editor: New, Open, Save, Save As, Reload,
// Close and Print, the reading of a control file into the engine's parameter
// model and its writing back through the engine's own reader and writer, and
// the check for a control file that another program changed.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace scrivel::scrivel_initialize {

// What the file commands change in the main window; the main window sets
// them, and without it they do nothing.
struct window_hooks {
  void (*active_menuoptions)(bool on) = nullptr;
  void (*active_buttonoptions)(bool on) = nullptr;
  void (*writeinfo_statusbar)() = nullptr;
  void (*load_maingraph)() = nullptr;
  void (*default_picture)() = nullptr;
  void (*detect_tessivfiles)() = nullptr;
};
inline window_hooks hooks;

// The control file's size and modification time as last read or written
// (all 0 before the first read).
struct file_info {
  std::int64_t size = 0, time = 0;
};
inline file_info info_filenam;
// The dialogs have one page per pattern, seven of them: a file with more
// patterns is refused.
inline constexpr int max_patterns = 7;
inline bool new_data = false;
// Whether a model is loaded (by a read, New or a template).
inline bool model_loaded = false;
// The automatic-numbering flag (Aut) of the control file read: the editor
// edits with automatic numbering on, and writes the job with the file's own
// flag and code handling. Empty for a model that no read made.
inline std::optional<bool> read_automatic;
// Whether the codes of the file read used every number from 1 to the number
// of refined parameters and no higher one. Such a job without automatic
// numbering is written with its numbers closed up again when an edit (a
// constraint that ties a value to another's number) has freed one, so that
// the file stays one the engine runs; any other job keeps its numbers.
inline bool read_compact = false;

// The control-file code of a file name: the name without its last
// extension (a file "x.y.pcr" has the code "x.y").
std::string code_of(const std::string& file);
// The folder part of a file name, without the final separator.
std::string folder_of(const std::string& file);

// The lines the write sequence writes for the model, which is left in the
// editor's form; false with the writer's message when a value is refused.
bool write_sequence_text(std::vector<std::string>& lines, std::string& why);
// Writes the model to file through the engine's writer and the library's
// rename writer; an error box and false when it cannot be written (the old
// file stays).
bool write_sequence(const std::string& file);
// Whether the model differs from the file as last read or written.
bool saved_data();

void new_pcrfile();
void select_pcrfile();
// Reads the control file of FILENAM (its ".pcr" in any capitals, as the
// engine finds it); false (and no model) when it is missing or unreadable.
bool read_pcrfile();
// The message of an input file that cannot be read: it names the file, or
// says that the name is a folder's.
std::string input_not_found(const std::string& file);
// Save: the control file of FILENAM written from the model (a new model
// asks for its name first); the end of it: written, the name dialog left,
// or not written (an error box said why; the model keeps its name).
enum class save_end { saved, cancelled, failed };
save_end save_model();
bool save_pcrfile();  // save_model() gave saved
void saveas_pcrfile();
void reload_pcrfile();
void close_pcrfile();
void print_pcrfile();
void was_modifypcr();
// When the model differs from its file: asks whether to save it first; false
// when the user chose Yes and the model was not saved (the name dialog
// left, or the file not written): the command that asked stops there.
bool offer_save();

}  // namespace scrivel::scrivel_initialize
