#include "viewer/vistrelle_main.h"

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "crystlib/ftext.h"
#include "crystlib/otl_string_util_text.h"
#include "platform/gl/gl.h"
#include "viewer/resources.h"
#include "viewer/wotgl_atom_tree.h"
#include "viewer/wotgl_bond_tree.h"
#include "viewer/wotgl_display.h"
#include "viewer/wotgl_io.h"
#include "viewer/wotgl_matom_tree.h"
#include "viewer/wotgl_metrix.h"
#include "viewer/wotgl_objects_definition.h"
#include "viewer/wotgl_trackball.h"

namespace vistrelle {

using namespace winteracter;
namespace dsp = viewer::wotgl_display;
namespace io = viewer::wotgl_io;
namespace mx = viewer::wotgl_metrix;
namespace tb = viewer::wotgl_trackball;
namespace obj = viewer::wotgl_objects_definition;
namespace fs = std::filesystem;

namespace {

constexpr const char* scene_filter = "Vistrelle Input File|*.tvs|";

bool blank(const std::string& s) { return crystlib::trim(s).empty(); }

// The drawing area's size; without GL (the headless backend) the area's nominal pixels.
void store_screen_size() {
  wdialogselect(101);
  const int w = winfodrawable(DrawableWidth), h = winfodrawable(DrawableHeight);
  dsp::current_screen_width = w > 0 ? w : 742;
  dsp::current_screen_height = h > 0 ? h : 504;
}

void attach_gl() {
  wdialogselect(101);
  if (!wglselect(1001) && !platform::gl::real()) platform::gl::install_recorder();
}

// One spelling of a file's name: absolute, without "." and "..", links
// followed as far as they exist ("./sc.tvs", "sc.tvs" and a link to it).
fs::path file_key(const std::string& name) {
  std::error_code ec;
  fs::path p = fs::weakly_canonical(fs::path(name), ec);
  if (ec) p = fs::absolute(fs::path(name), ec).lexically_normal();
  return p;
}

// The scene file being edited in a child window of the program, under
// whatever spelling of its name: the writer refuses it.
bool being_edited(std::string_view file) {
  const fs::path f = file_key(crystlib::trim(file));
  for (const auto& c : S.children)
    if (c.editing && file_key(c.file) == f) return true;
  return false;
}

void show_write_error() {
  if (io::io_error) wmessagebox(0, io::io_message, "Vistrelle");
}

void show_read_message() {
  if (!io::read_message.empty()) wmessagebox(0, io::read_message, "Vistrelle");
}

void save_scene(const std::string& file) {
  io::write_tvs_file(file, S.view_quaternion);
  show_write_error();
}

// A file dialog that starts in the folder of the last one; the process's
// working directory stays as it was.
bool choose_file(const std::string& filter, std::string& name, const std::string& title, bool save) {
  const std::string cwd = platform::os::current_directory();
  std::string start = crystlib::trim(name);
  if (start.empty() && !S.dialog_folder.empty()) start = (fs::path(S.dialog_folder) / "").string();
  const bool ok = wselectfile(filter, start, title, save);
  if (platform::os::current_directory() != cwd) platform::os::set_current_directory(cwd);
  if (!ok) return false;
  name = start;
  S.dialog_folder = fs::path(start).parent_path().string();
  return true;
}

// Save as: the scene written under the name chosen, which it then takes and
// the main window's name field shows (it showed the name it had, though Save
// then wrote the new one). A name that could not be written is not taken:
// the scene keeps the one it had.
void save_as() {
  std::string name = S.scene_file;
  if (!choose_file(scene_filter, name, "Save Vistrelle files", true)) return;
  save_scene(name);
  if (io::io_error) return;
  S.scene_file = name;
  S.scene_closed = false;
  set_info_fields();
}

void open_child(const std::string& title, const std::string& file, bool editing) {
  S.child_window = windowopenchild(title);
  weditfile(file);
  S.children.push_back({S.child_window, file, editing});
  windowselect(S.main_window);
}

void close_child(int handle) {
  auto it = std::find_if(S.children.begin(), S.children.end(), [&](const auto& c) { return c.handle == handle; });
  if (it == S.children.end()) return;
  windowclosechild(handle);
  // The moment listing is our own temporary file: it goes with its window.
  if (!it->editing) {
    std::error_code ec;
    fs::remove(it->file, ec);
  }
  S.children.erase(it);
  S.child_window = S.children.empty() ? 0 : S.children.back().handle;
}

void colour_command(bool cell) {
  colour c = S.picked_colour;
  wselectcolour(c);
  S.picked_colour = c;
  const std::array<float, 4> v{static_cast<float>(kit::red(c)) / 256.0f, static_cast<float>(kit::green(c)) / 256.0f,
                               static_cast<float>(kit::blue(c)) / 256.0f, 1.0f};
  if (!cell) {
    dsp::background_colour = v;
  } else if (mx::current_cell) {
    mx::current_cell->colour = v;
    mx::cell_changed = true;
  }
}

void list_moments() {
  std::string error;
  const std::string file = platform::os::unique_temp_file("vistrelle_moments_", ".dat", &error);
  bool ok = !file.empty();
  if (ok) {
    std::ofstream out(file);
    for (const std::string& l : viewer::wotgl_matom_tree::magnetic_moment_list_lines()) out << l << '\n';
    out.close();
    ok = static_cast<bool>(out);
    if (!ok) error = "cannot write " + file;
  }
  if (!ok) {
    wmessagebox(0, " The list of magnetic moments cannot be written: " + error, "Vistrelle");
    return;
  }
  open_child("Vistrelle Magnetic list", file, false);
}

void mouse_move(int x, int y) {
  if (!S.dragging) return;
  switch (S.mouse_mode) {
    case 1: {
      crystlib::vec3f p{};
      tb::viewport2hemi(x, y, dsp::current_screen_width, dsp::current_screen_height, p);
      tb::drag_step(S.view_quaternion, S.trackball_start, p);
      break;
    }
    case 2:
      if (!dsp::current_zoomfactor) dsp::current_zoomfactor = 1.0;
      *dsp::current_zoomfactor *= y > S.last_pointer[1] ? 1.05 : 0.95;
      S.last_pointer[1] = y;
      break;
    case 3:
      dsp::calculate_offset(S.last_pointer[0], S.last_pointer[1], x, y);
      S.last_pointer[0] = x;
      S.last_pointer[1] = y;
      break;
    default: break;
  }
}

// A press, release or move of the mouse in the drawing area.
void mouse_message(int kind, const win_message& m) {
  switch (kind) {
    case MouseButDown:
      obj::switch_lowres_objects();
      tb::viewport2hemi(m.x, m.y, dsp::current_screen_width, dsp::current_screen_height, S.trackball_start);
      S.last_pointer[0] = m.x;
      S.last_pointer[1] = m.y;
      S.dragging = true;
      break;
    case MouseButUp:
      S.dragging = false;
      obj::switch_highres_objects();
      break;
    case MouseMove: mouse_move(m.x, m.y); break;
    default: break;
  }
}

}  // namespace

std::string scene_name(const std::vector<std::string>& args) {
  std::string name;
  // The name is taken whole: a scene in a deep folder is not cut to
  // another (or no) file.
  for (std::size_t i = 0; i < args.size(); ++i) name += (i ? " " : "") + args[i];
  if (blank(name)) return {};
  if (crystlib::string_utilities::u_case(name).find(".TVS") == std::string::npos) name = crystlib::rtrim(name) + ".tvs";
  return name;
}

std::string picture_name(const std::string& chosen) {
  // The dialog offers ".bmp". A name whose extension is a picture format of
  // the drawing area (".bmp" or ".png", in any case) keeps it; the scene's
  // ".tvs", or a bare full stop, gives way to ".bmp"; any other name gets
  // ".bmp" after it: pic.v2 is pic.v2.bmp (the kit found no picture format
  // in ".v2", and the picture was refused).
  fs::path p(crystlib::trim(chosen));
  if (p.filename().empty() || p.filename() == "." || p.filename() == "..") return chosen;
  const std::string ext = crystlib::string_utilities::l_case(p.extension().string());
  if (ext == ".bmp" || ext == ".png") return chosen;
  if (ext.empty() || ext == "." || ext == ".tvs") return p.replace_extension(".bmp").string();
  return p.string() + ".bmp";
}

bool may_replace_picture(const std::string& chosen) {
  // The file dialog asked about the name typed. The picture goes where
  // picture_name puts it: where that is another name (pic typed, pic.bmp
  // written) and a file stands there, the user is asked before it is
  // replaced, as the dialog would have asked (it was replaced in silence).
  const std::string file = picture_name(chosen);
  std::error_code ec;
  if (file == crystlib::trim(chosen) || !fs::is_regular_file(file, ec)) return true;
  return wmessagebox(4, "The file " + file + " already exists.\rDo you want to replace it?", "Save as Bitmap") == 1;
}

void start_up(const std::vector<std::string>& args) {
  S = program_state{};
  S.scene_file = scene_name(args);
  io::file_open_in_program = being_edited;
  set_resources(resources());
  S.main_window = windowopen("Vistrelle Ver-1.0", menu_bar());
  wmenutoolbar(1, file_tool_bar());
  wmenutoolbar(2, view_tool_bar());
  wdialogload(101);
  load_all_dialogs();
  set_all_fields();
  // The splash stands while the scene is read and drawn, no longer: the
  // first scene shows as soon as the file is read.
  wdialogselect(119);
  wdialogshow(CurrentPos, CurrentPos, 0, Modeless);
  wdialogselect(101);
  wdialogshow(CurrentPos, CurrentPos, 1005, InWindow);
  wmessageenable(MouseMoveMsgs | MouseButUpMsgs, 1);
  for (int d : {101, 102, 103, 105, 106, 107, 110, 111, 112, 117, 118, 120}) {
    wdialogselect(d);
    wmessageenable(FieldChangedMsgs, 1);
  }
  attach_gl();
  dsp::display_init();
  if (!blank(S.scene_file)) {
    io::read_tvs_file(S.scene_file, &S.view_quaternion);
    viewer::wotgl_quaternion::quat2mat(S.view_quaternion, tb::current_rot_matrix);
    set_all_fields();
  }
  store_screen_size();
  dsp::display();
  wdialogselect(119);
  wdialoghide();
  show_read_message();
}

void command(int id) {
  namespace at = viewer::wotgl_atom_tree;
  namespace bt = viewer::wotgl_bond_tree;
  namespace mt = viewer::wotgl_matom_tree;
  auto show = [](int dialog) {
    wdialogselect(dialog);
    wdialogshow(CurrentPos, CurrentPos, 0, Modeless);
  };
  auto steps = [](int dialog, std::initializer_list<int> fields, double small, double large) {
    wdialogselect(dialog);
    for (int f : fields) wdialogspinnerstep(f, small, large);
  };
  switch (id) {
    case 40003: case 40115: {
      std::string name = S.scene_file;
      const bool chosen = choose_file(scene_filter, name, "Open Vistrelle files", false);
      // After the file dialog the drawing area's GL context is no longer the
      // current one: it is made current again before the scene is compiled
      // and drawn, else the new scene went elsewhere and the area kept the
      // old picture.
      attach_gl();
      if (!chosen) break;
      // A file that cannot be read leaves the scene as it was, and with it
      // the name it is saved under: else Save wrote the old scene over the
      // file chosen.
      if (!io::read_tvs_file(name, &S.view_quaternion)) {
        show_read_message();
        break;
      }
      S.scene_file = name;
      S.scene_closed = false;
      set_all_fields();
      viewer::wotgl_quaternion::quat2mat(S.view_quaternion, tb::current_rot_matrix);
      show_read_message();
      break;
    }
    case 40006:
      if (blank(S.scene_file)) break;
      if (wmessagebox(4, "Do you want to save the changes ?", "Save") == 1) {
        if (!S.scene_closed) save_scene(S.scene_file);
        else save_as();
      }
      S.scene_closed = true;
      attach_gl();  // as after Open's file dialog: the emptied scene is drawn in the area
      mx::init_box();
      mx::init_spacegroup();
      at::empty_atom_list();
      bt::empty_bond_list();
      mt::empty_matom_list();
      break;
    case 40004: case 40117:
      if (!blank(S.scene_file) && !S.scene_closed) save_scene(S.scene_file);
      else save_as();
      break;
    case 40005: case 40118: save_as(); break;
    case 40028: {
      // The dialog proposes the scene's name as a picture's: sic_zn1.bmp
      // beside sic_zn1.tvs (the scene's own name was the name of a file
      // that exists, and the dialog asked to replace the scene).
      std::string name = blank(S.scene_file) ? S.scene_file : picture_name(S.scene_file);
      if (choose_file("Bitmap file|*.bmp|", name, "Save as Bitmap", true) && may_replace_picture(name))
        write_bitmap(picture_name(name));
      wdialogselect(101);
      wglselect(0, -1, -1);
      attach_gl();
      break;
    }
    case 40013: show(102); break;
    case 40021: show(105); break;
    case 40015:
      show(107);
      steps(114, {1103}, 0.1, 0.5);
      break;
    case 40016:
      show(112);
      steps(116, {1156}, 0.1, 0.3);
      break;
    case 40012: show(110); break;
    case 40019: show(111); break;
    case 40017: list_moments(); break;
    case 40029: show(117); break;
    case 40026: show(118); break;
    case 40025:
      show(103);
      steps(103, {1015, 1017, 1019, 1021, 1023, 1025}, 0.1, 0.5);
      break;
    case 40023: show(106); break;
    case 40014: show(120); break;
    case 40009:
      wdialogselect(108);
      wdialogshow(CurrentPos, CurrentPos, IDOK, Modal);
      break;
    case 40108: colour_command(false); break;
    case 40101: colour_command(true); break;
    case 40102: case 40103: case 40104:
      if (mx::current_cell) {
        mx::current_cell->nodisplay = id == 40103;
        mx::current_cell->multiple = id == 40102;
        mx::cell_changed = true;
      }
      break;
    case 40105: case 40107:
      if (mx::current_axes) {
        mx::current_axes->nodisplay = id == 40107;
        mx::cell_changed = true;
      }
      break;
    case 40106: case 40110:
      at::change_atoms_plotting_status(id == 40106);
      set_atom_field();
      break;
    case 40111: case 40116:
      at::change_hatoms_plotting_status(id == 40111);
      set_atom_field();
      break;
    case 40109: case 40112:
      bt::change_bonds_plotting_status(id == 40109);
      set_bond_field();
      break;
    case 40114: case 40113: mt::change_matoms_plotting_status(id == 40114); break;
    case 40121:
      if (!blank(S.scene_file)) {
        const std::string f = crystlib::trim(S.scene_file);
        open_child("Edition of file: " + f, f, true);
      }
      break;
    case 40122:
      if (!blank(S.scene_file)) {
        if (io::read_tvs_file(S.scene_file)) S.scene_closed = false;
        set_all_fields();
        show_read_message();
      }
      break;
    default: break;  // 40002, 40018, 40020, 40120: nothing but the redraw
  }
}

void idle_pass() {
  if (!blank(S.scene_file)) {
    if (io::read_tvs_file(S.scene_file)) S.scene_closed = false;
  } else {
    mx::define_spacegroup("P 1");
  }
  define_box_from_dialog();
  wdialogselect(101);
  wdialogputstring(1006, "READ CONTINUOUS");
  dsp::display();
}

bool handle_message(int kind, const win_message& m) {
  switch (kind) {
    case MenuSelect: command(m.value1); break;
    case PushButtonMsg:
      switch (m.value1) {
        case 1: get_values(m.win); break;
        case 2: hide_dialog(m.win); break;
        case 1005: dsp::current_centroffset = std::array<int, 2>{0, 0}; break;
        case 1070: insert_atom(); break;
        case 1071: delete_atom(); break;
        case 1120: insert_k_vector(); break;
        // The Delete of the Atoms dialog's Display page has the number of the
        // propagation vectors' Delete: each deletes in its own dialog.
        case 1112:
          if (m.win == 107) delete_atom();
          else delete_k_vector();
          break;
        case 1142: insert_bond(); break;
        case 1140: delete_bond(); break;
        default: break;
      }
      break;
    case FieldChanged: get_fields(m.win, m.value2); break;
    // The mouse turns the scene from the drawing area of the main window
    // alone: a click in the window of the scene file's text or of the moment
    // listing comes without its release, and it left the glyphs at their
    // coarse drag resolution and a drag begun.
    case MouseButDown: case MouseButUp: case MouseMove:
      if (m.win != S.main_window && m.win != 0) break;
      mouse_message(kind, m);
      break;
    case Expose: store_screen_size(); break;
    case CloseRequest:
      if (m.win == S.main_window || m.win == 0) return false;
      close_child(m.win);
      break;
    default: break;
  }
  if (kind == MenuSelect && m.value1 == 40007) return false;
  dsp::display();
  return true;
}

void run_loop() {
  for (;;) {
    int kind = NoMessage;
    win_message m;
    wmessagepeek(kind, m);
    if (kind == NoMessage) {
      int on = 0;
      wdialogselect(101);
      wdialoggetcheckbox(1208, on);
      if (on) {
        // At most ten re-readings a second; the engine renames its scenes into
        // place, so a re-reading never meets half a file.
        const std::int64_t now = platform::os::timer_hundredths();
        if (now - S.last_reread >= 10) {
          S.last_reread = now;
          idle_pass();
        } else {
          std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        if (kit::be().name() != "script") continue;
      }
      // Nothing to do: wait in the kit for the next message.
      wmessage(kind, m);
    }
    if (!handle_message(kind, m)) return;
  }
}

void leave() {
  if (S.main_window == 0) return;
  while (!S.children.empty()) close_child(S.children.back().handle);
  wglselect(0, -1, -1);
  windowclose();
  S.main_window = 0;
  io::file_open_in_program = nullptr;
}

int vistrelle_main(const std::vector<std::string>& args) {
  start_up(args);
  run_loop();
  leave();
  return 0;
}

}  // namespace vistrelle
