// vistrelle: the structure viewer's main program. It opens the main window
// (menu, two tool bars, the main dialog with the OpenGL area), loads the
// modeless dialogs, reads the scene file and runs one message loop: menu and
// tool-bar commands, dialog buttons and field changes, mouse drags that turn,
// zoom and pan the scene, and the continuous re-reading of the scene file.
#pragma once

#include <string>
#include <vector>

#include "platform/winteracter/winteracter.h"
#include "viewer/wotgl_quaternion.h"

namespace vistrelle {

using viewer::wotgl_quaternion::quaternion;

struct program_state {
  std::string scene_file;  // blank: no file
  // Close has emptied the scene: it is no longer the file's, so Save asks
  // for a name rather than write the emptied scene over the file. Cleared
  // when the scene is read again or saved under a chosen name.
  bool scene_closed = false;
  quaternion view_quaternion{1, 0, 0, 0};
  crystlib::vec3f trackball_start{0, 0, 0};
  int last_pointer[2] = {0, 0};
  bool dragging = false;
  int mouse_mode = 1;  // 1 rotate, 2 zoom, 3 translate
  winteracter::colour picked_colour = 0;
  int child_window = 0;
  int main_window = 0;
  // The child windows open now: the file each shows and whether it is the scene file being edited.
  struct child {
    int handle = 0;
    std::string file;
    bool editing = false;
  };
  std::vector<child> children;
  std::string dialog_folder;  // where the next file dialog starts
  std::int64_t last_reread = -1000;  // hundredths of a second
};

inline program_state S;

// The scene-file name from the command-line words: joined by one blank, and
// ".tvs" appended when the upper-case name holds no ".TVS".
std::string scene_name(const std::vector<std::string>& args);
// The picture's name Export bitmap proposes for the scene file, and the file
// it writes for the name chosen: a name with ".bmp" or ".png" (in any case)
// keeps it, one without an extension or with the scene's ".tvs" gets ".bmp"
// in its place, and one with another extension gets ".bmp" after it.
std::string picture_name(const std::string& chosen);
// Whether the picture of a name chosen in the save dialog may be written:
// asks before a file of another name than the one chosen is replaced.
bool may_replace_picture(const std::string& chosen);

// Start-up (window, dialogs, splash, GL, the scene), the loop, and the exit.
int vistrelle_main(const std::vector<std::string>& args);
void start_up(const std::vector<std::string>& args);
// Handles one message and redraws; false when the program is to end.
bool handle_message(int kind, const winteracter::win_message& m);
// The idle pass of continuous re-reading: re-reads the scene, keeps the box of
// dialog 103, shows "READ CONTINUOUS" and redraws.
void idle_pass();
void run_loop();
void leave();
// The menu and tool-bar commands by number.
void command(int id);

// ---- The dialogs (vistrelle_dialogs.cpp) ----
void load_all_dialogs();
void set_all_fields();
void set_info_fields();
void set_spacegroup_fields();
void set_cell_fields();
void set_box_fields();
// The box of Options, Box limits into the scene: a limit left as the scene
// filled it is the scene's limit whole (the fields show two decimals).
void define_box_from_dialog();
void set_atom_label_list();
void set_atom_field();
void set_bond_label_list();
void set_bond_field();
void set_magnetic_fields();
void set_magnetic_lattice();
void set_magnetic_kvectors();
void set_kvectors_field();
void set_material();
void set_lamp();
void set_moment();
void get_values(int dialog);
void get_fields(int dialog, int field);
void hide_dialog(int dialog);
void insert_atom();
void delete_atom();
void insert_bond();
void delete_bond();
void insert_k_vector();
void delete_k_vector();
// Draws the scene into a 600 x 480 off-screen picture and saves it (.bmp, .png by the name).
bool write_bitmap(const std::string& file);
// Back to the start state (tests).
void reset_dialog_state();

}  // namespace vistrelle
