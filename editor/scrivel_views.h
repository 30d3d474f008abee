// The companion files of a control file (same code, other extensions) in the
// Editor menu: which entries have a file, and the text views of a file or of
// the unsaved model.
#pragma once

#include <string>
#include <vector>

namespace scrivel::scrivel_initialize {

struct companion {
  int id;
  const char* caption;
  const char* hint;
  const char* ext;  // empty: the unsaved model
};
// The Editor menu's entries in menu order.
const std::vector<companion>& companions();

// The files of the control file's code with that extension (any case), by name.
std::vector<std::string> companion_files(const std::string& ext);
// Enables each file entry that has a file.
void detect_tessivfiles();
// Shows the first file of the extension: in the external text editor (waited
// for) or in a child window until it is closed.
void view_editor(const std::string& ext);
// Shows the unsaved model, written to a private temporary file that is
// removed afterwards.
void view_temporal();
// The extension of an Editor menu command, "" for none.
std::string companion_extension(int id);

}  // namespace scrivel::scrivel_initialize
