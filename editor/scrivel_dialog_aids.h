// What the editor's section dialogs share: their message boxes and help
// pages, real values shown so that they read back unchanged, radio groups
// and lists that stand for model codes, and the run of a dialog's own
// message loop.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/winteracter/winteracter.h"

namespace scrivel::dialog_aids {

// Message boxes: an error (exclamation icon, OK), an information
// (information icon, OK), a question (question icon, Yes and No; true for Yes).
void error_message(const std::string& text);
void info_message(const std::string& text);
bool question_message(const std::string& text, const std::string& caption = "Question");
// Opens a page of the editor's manual in the help viewer.
void help_page(const std::string& page);
// Shows a help document: with the program the Browser setting names, when
// it names one that can be found (started with the document as its one
// argument), else with the desktop's opener.
void help_file(const std::string& file);

// (Texts cut to the bytes the control file keeps are cut between letters:
// crystlib::cut_letters. The dialogs show characters: a cut inside a letter
// wrote its first bytes, a broken character that came back as another one.)

// The text of a real in Fw.d, with more decimals when d do not give back the
// same single-precision value (the text is left-adjusted).
std::string exact_text(float v, int w, int d);
// A real field or grid cell filled with that text.
void put_real(int field, float v, int w, int d);
void put_cell(int grid, int col, int row, float v, int w, int d);
// A real field's value; the value as it was when the field holds no number.
float get_real(int field, float old);
// A grid cell's value: false when it holds no number.
bool get_cell(int grid, int col, int row, float& v);
// A cell counts as filled when it holds a value (a text cell: non-blank text).
bool cell_filled(int grid, int col, int row, bool text = false);

// Whether a check box is ticked; the item (1-based) chosen in a list, 0
// when none.
bool checked(int field);
int menu_item(int field);

// A radio group or list item standing for a model code.
struct code_item {
  int id;    // radio button (or 0 for list items)
  int code;  // the model's code
};
// The group's buttons in their resource order. Selects the button of the
// code; false (no button selected: the resources preset none) when none
// stands for it.
bool put_radio(const std::vector<code_item>& group, int code);
// The code of the selected button; false when none is selected.
bool get_radio(const std::vector<code_item>& group, int& code);
// The position (1-based) in a list of the item of the code; 0 when none.
int item_of(const std::vector<int>& codes, int code);

// Whether the field-changed message is a change inside one field (left and
// entered are the same).
inline bool inside(const winteracter::win_message& m) { return m.value1 == m.value2; }

// Runs the message loop of a shown dialog: `press` gets its push buttons
// (true leaves the loop), `change` its field changes (with the page form
// that reported it), `tab` its tab changes. With page_buttons the push
// buttons of its tab pages go to `press` too. A close request leaves like
// Cancel; every other message is ignored. A button that reads the fields
// is refused while a typed number lies outside its field's range, or a
// typed text is no number (unless `own_words`: the dialog names the fields
// that hold no number itself).
void run_loop(int dialog, const std::function<bool(int)>& press,
              const std::function<void(int form, const winteracter::win_message&)>& change = {},
              const std::function<void(const winteracter::win_message&)>& tab = {}, bool page_buttons = false,
              bool own_words = false);

// The first enabled integer field of the dialog (or a page of it the user
// can reach) whose typed number lies outside its range: a box names the
// field and the range, and the field's id is given back (0: none). For the
// dialogs that name no ranges of their own, whose reads would keep the
// model's value in silence.
int refused_integer(int dialog);

// "Pattern" and the pattern number, as the dialog titles show it.
std::string pattern_text(int n);

}  // namespace scrivel::dialog_aids
