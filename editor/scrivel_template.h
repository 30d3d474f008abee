// New models from structure files through the editor's commands: the three
// conversions (a keyword structure file, a CIF, a SHELX file chosen in a
// file dialog) and the Simple Calculation Template dialog, which prepares a
// one-pattern model for a pattern calculation (job kind, resolution file,
// outputs) and shows the imported cell, space group and atoms.
#pragma once

#include <optional>
#include <string>

namespace scrivel::scrivel_templates {

// What a chosen file name gives: the folder (up to the last separator) and
// the control-file code (the name without the extension from the last dot
// of its file-name part; the whole name when that part has no dot).
struct chosen_name {
  std::string folder, code, extension;
};
chosen_name split_chosen(const std::string& name);

// Each asks for a file (the command does nothing when the dialog is left
// without a choice), sets the last folder and FILENAM from it and imports it.
void convert_cif2pcr();
void convert_ins2pcr();

// The template dialog; with a source kind (only its presence counts) it opens
// on the model an import just made.
void sc_template(std::optional<std::string> source = std::nullopt);

// Rows of the template's atom grids (every atom an import can give) and of
// its operator grid.
inline constexpr int template_atom_rows = 500, template_symm_rows = 300;

}  // namespace scrivel::scrivel_templates
