// CIF skeletons for a user to complete: the data block of a powder profile
// and the submission template of a structure report (single-crystal or
// powder variant), with "?" placeholders throughout.
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>
#include <vector>

#include "crystlib/fortran_format.h"
#include "crystlib/otl_io_formats.h"
#include "crystlib/units.h"

namespace crystlib::io_formats {

namespace {

// The lines of a CIF skeleton, with the layouts it is made of.
class cif_text {
 public:
  // The text is copied into the list, so callers may pass temporaries such as a joined string. No
  // line break is stored; write_cif_file() adds one to each entry, so an entry stands for exactly
  // one line of the file.
  void line(std::string_view s) { lines_.emplace_back(s); }
  // A blank line is stored as a single space, not as an empty string, so it appears in the file as
  // a space followed by the line break.
  void blank() { lines_.emplace_back(" "); }
  // One "#" and 77 "=" make 78 characters, the same width as the rows of "#" in the banner. The
  // leading "#" makes the rule a CIF comment.
  void separator() { lines_.push_back("#" + std::string(77, '=')); }
  void long_separator() { lines_.push_back("#" + std::string(78, '=')); }
  // The text padded with blanks so that the next character is in column col.
  static std::string to_column(std::string s, std::size_t col) {
    // The test keeps at least one blank between the text and what follows. For col 38, a text of
    // 36 characters is padded to 37 and the next character lands in column 38. A text of 37 or
    // more gets one blank instead, so the next character moves right but the name and its value
    // never run together.
    if (s.size() + 1 < col) s.resize(col - 1, ' ');
    else s += ' ';
    return s;
  }
  // Data name, "?" in column col (38 by default), an optional comment from
  // column ccol (42 for column 38, 43 for column 35) and its continuation
  // lines in the same column.
  void value(std::string_view name, std::size_t col = 38, std::initializer_list<std::string_view> comment = {},
             std::size_t ccol = 0) {
    // A ccol of 0 means that the caller gave none. Column 35 then leads to 43 and any other column
    // to col + 4, so 38 leads to 42. Callers that need a tighter layout pass their own column,
    // such as 41 or 38.
    if (ccol == 0) ccol = col == 35 ? 43 : col + 4;
    // The "?" is the CIF mark for an unknown value, so an item that the user leaves alone is still
    // a complete name and value pair.
    std::string s = to_column(std::string(name), col) + "?";
    comments(s, comment, ccol);
  }
  // Data name alone (with an optional comment), "; ?" and ";".
  void text_field(std::string_view name, std::initializer_list<std::string_view> comment = {}, std::size_t ccol = 42,
                  std::string_view placeholder = "; ?", std::string_view closing = ";") {
    // Hints go out before the opening ";" line. There they are CIF comments; after that line they
    // would become part of the text value.
    comments(std::string(name), comment, ccol);
    // A CIF text field is opened and closed by a ";" in the first column, so both lines are
    // written without indent. A placeholder or closing text passed by a caller has to begin with
    // ";" as well.
    line(placeholder);
    line(closing);
  }
  // "loop_", the names (indented by indent blanks) and the placeholder row.
  void loop(std::initializer_list<std::string_view> names, std::string_view row, std::size_t indent = 4) {
    // The row is written as given and is not checked against the names. CIF needs the number of
    // values in a loop to be a multiple of the number of names, so a name added to a call needs
    // one more "?" in its row.
    line("loop_");
    for (std::string_view n : names) lines_.push_back(std::string(indent, ' ') + std::string(n));
    line(row);
  }
  // Loop whose last name carries a comment.
  void loop_last_comment(std::initializer_list<std::string_view> names, std::string_view comment, std::string_view row,
                         std::size_t indent = 4) {
    line("loop_");
    // k counts the names written so far, and only the one that brings it to names.size() gets the
    // comment, in column 42. With a single name the first is also the last, which is how the
    // symmetry operator loop gets its hint.
    std::size_t k = 0;
    for (std::string_view n : names) {
      std::string s = std::string(indent, ' ') + std::string(n);
      if (++k == names.size()) s = to_column(s, 42) + std::string(comment);
      lines_.push_back(s);
    }
    line(row);
  }
  // A row of n "?" three blanks apart after indent blanks.
  static std::string placeholders(int n, std::size_t indent) {
    // The indent comes first, then "?" and n - 1 times "   ?". For example, placeholders(3, 4)
    // gives four blanks followed by "?   ?   ?". The caller passes as n the number of names in its
    // loop.
    std::string s(indent, ' ');
    for (int i = 0; i < n; ++i) s += i == 0 ? "?" : "   ?";
    return s;
  }
  // The closing lines of every CIF written here: a test of the character
  // set for files that travel by e-mail.
  void charset_test() {
    // Each of these lines begins with "#", so a CIF reader skips them. They have to stand outside
    // any text field, because inside one they would be read as data.
    lines_.push_back(pad("# The following lines test the character set of files sent by network e-mail", 78));
    lines_.push_back(pad("# or other means. They are not part of the CIF data set.", 78));
    lines_.push_back(pad("# abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789", 78));
    line("# !@#$%^&*()_+{}:\"~<>?|\\-=[];'`,./ ");
  }
  // This is a reference into the object, so it can be used only while the cif_text lives and is
  // not added to. Both writers pass it on as their last step.
  const std::vector<std::string>& lines() const { return lines_; }

 private:
  // The text is taken by value because the first comment is joined to it before it is stored.
  // Further comments become lines of their own with ccol - 1 blanks in front: for ccol 43, 42
  // blanks and then the comment.
  void comments(std::string first, std::initializer_list<std::string_view> comment, std::size_t ccol) {
    bool head = true;
    for (std::string_view c : comment) {
      if (head)
        first = to_column(first, ccol) + std::string(c);
      else
        lines_.push_back(std::string(ccol - 1, ' ') + std::string(c));
      // The joined line is stored in the first pass, before head is cleared, so it comes ahead of
      // its continuation lines.
      if (head) lines_.push_back(first);
      head = false;
    }
    // head is still true here only when the comment list was empty. The name line has then not
    // been stored yet, and without this step an item with no comment would be lost.
    if (head) lines_.push_back(first);
  }
  std::vector<std::string> lines_;
};

// Writes the lines under a temporary name in the file's directory and renames
// it into place; a failure sets the module error state and leaves an earlier
// file of that name untouched.
void write_cif_file(std::string_view filename, const std::vector<std::string>& lines) {
  namespace fs = std::filesystem;
  // The native path is worked out once and used for the unit lookup, the target and the messages,
  // so all of them refer to the same name.
  const std::string path = units::native_path(filename);
  // The unit has to be closed before the rename. On Windows an open file can block its
  // replacement, and on POSIX systems an open handle would stay tied to the replaced file.
  if (const int u = units::unit_of_file(path); u > 0) units::close_unit(u);
  const fs::path target(path);
  fs::path temp = target;
  // The suffix is added to the whole name, so "a.cif" becomes "a.cif.tmp_cif" in the same
  // directory. That keeps the rename within one directory, since a rename between file systems
  // fails.
  temp += ".tmp_cif";
  {
    // Binary mode keeps "\n" as a single character on every platform. A temporary file left by an
    // earlier run is truncated and used again. The enclosing block ends the stream's life before
    // the rename.
    std::ofstream out(temp, std::ios::binary | std::ios::trunc);
    if (!out) {
      set_err_form(" => Error opening the CIF file for writing: " + path);
      return;
    }
    for (const auto& l : lines) out << l << '\n';
    // The explicit close flushes the buffer, so that a full disk, for example, shows up in the
    // test below. The destructor would flush too, but would report nothing. A failure in an
    // earlier output also stays set in the stream, so this one test covers the whole loop.
    out.close();
    if (!out) {
      std::error_code ec;
      // The error_code form does not throw, and its result is ignored: the message that follows
      // reports the failed write whether or not the partial file could be removed.
      fs::remove(temp, ec);
      set_err_form(" => Error writing the CIF file: " + path);
      return;
    }
  }
  std::error_code ec;
  // The rename replaces an existing target, and only at this point does the earlier file give way
  // to the new one. When it fails, the temporary file is removed and the target keeps its old
  // content.
  fs::rename(temp, target, ec);
  if (ec) {
    // ec is reused here, which overwrites the reason for the failed rename. The message below does
    // not quote it, so nothing else depends on the value.
    fs::remove(temp, ec);
    set_err_form(" => Error writing the CIF file: " + path);
  }
}

}  // namespace

// All lines are gathered in memory first and the disk is touched only by the last call, so the
// layout steps cannot leave a half-written file.
void write_cif_powder_profile(std::string_view filename, int block_num) {
  cif_text t;
  t.line("data_profile");
  t.blank();
  // Zero means that no number was given. Any other number is set right-aligned in a field of three
  // characters after the 19 characters of text, so 7 ends in column 22. Such a field holds values
  // from -99 to 999.
  if (block_num == 0)
    t.line("_pd_block_id      ?");
  else
    t.line(fortran_format::write("(a,i3)", {"_pd_block_id       ", block_num}));
  t.blank();
  t.line("loop_");
  // The remarks after three of the names are part of the strings and tell the user to keep one of
  // the three. The row below has seven "?" for all seven names; with two names deleted, a row
  // needs five values.
  for (std::string_view n : {"_pd_proc_point_id", "_pd_proc_2theta_corrected             # one of ",
                             "_pd_proc_energy_incident              # these ",
                             "_pd_proc_d_spacing                    # three", "_pd_proc_intensity_net",
                             "_pd_calc_intensity_net ", "_pd_proc_ls_weight      "})
    t.line(n);
  t.line("?     ?     ?     ?     ?     ?     ?");
  t.blank();
  t.charset_test();
  write_cif_file(filename, t.lines());
}

// The sections are laid down in file order, with the parts common to both variants written
// unconditionally and the others guarded by single or powder. The order of the calls is the order
// of the file, and the file is written only at the end.
void write_cif_template(std::string_view filename, int data_kind, std::string_view block_name) {
  // At most one of the two flags is true. For a data_kind such as 2 both are false: the guarded
  // parts and the heading of section 6 are left out, while the common items are still written.
  const bool single = data_kind == 0, powder = data_kind == 1;
  cif_text t;
  const std::string hashes(78, '#');
  // This is an initializer_list whose array lives as long as the variable itself, and its view
  // points to a string literal. It can therefore be passed to value() throughout this function,
  // but must not be kept beyond it.
  const auto not_v2 = {std::string_view("# Not in version 2.0.1")};

  // Banner and the global block.
  t.line(hashes);
  t.line("###    CIF submission form for molecular structure report (Acta Cryst. C)  ###");
  t.line(hashes);
  t.blank();
  t.separator();
  t.line("data_global");
  t.separator();
  t.blank();

  t.line("# PROCESSING SUMMARY (IUCr Office Use Only)");
  t.blank();
  t.value("_journal_data_validation_number");
  t.blank();
  for (std::string_view n : {"_journal_date_recd_electronic", "_journal_date_to_coeditor", "_journal_date_from_coeditor",
                             "_journal_date_accepted", "_journal_date_printers_first", "_journal_date_printers_final",
                             "_journal_date_proofs_out", "_journal_date_proofs_in", "_journal_coeditor_name",
                             "_journal_coeditor_code"})
    t.value(n);
  t.text_field("_journal_coeditor_notes");
  t.value("_journal_techeditor_code");
  t.text_field("_journal_techeditor_notes");
  for (std::string_view n : {"_journal_coden_ASTM", "_journal_name_full", "_journal_year", "_journal_volume",
                             "_journal_issue", "_journal_page_first", "_journal_page_last", "_journal_paper_category",
                             "_journal_suppl_publ_number", "_journal_suppl_publ_pages"})
    t.value(n);
  t.blank();
  t.separator();
  t.blank();

  t.line("# 1. SUBMISSION DETAILS");
  t.blank();
  t.value("_publ_contact_author_name", 38, {"# Name of author for correspondence"});
  t.text_field("_publ_contact_author_address", {"# Address of author for correspondence"}, 42);
  for (std::string_view n : {"_publ_contact_author_email", "_publ_contact_author_fax", "_publ_contact_author_phone"})
    t.value(n);
  t.blank();
  t.text_field("_publ_contact_letter");
  t.blank();
  t.value("_publ_requested_journal");
  t.value("_publ_requested_coeditor_name");
  t.value("_publ_requested_category", 38, {"# Acta C: one of CI/CM/CO/FI/FM/FO"});
  t.long_separator();
  t.blank();

  t.line("# 3. TITLE AND AUTHOR LIST");
  t.blank();
  t.text_field("_publ_section_title");
  // Two bare ";" lines form an empty text field, whereas text_field() would by default put a "?"
  // in it.
  t.line("_publ_section_title_footnote");
  t.line(";");
  t.line(";");
  t.blank();
  t.line("# The loop structure below should contain the names and addresses of all");
  t.line("# authors, in the required order of publication. Repeat as necessary.");
  t.blank();
  // The row passed here supplies only the first of the three values, the author name, with its
  // hint from column 38. The two text fields written right after it supply the footnote and the
  // address, so nothing may come between them and the loop.
  t.loop({"_publ_author_name", "_publ_author_footnote", "_publ_author_address"},
         cif_text::to_column("?", 38) + "#<--'Last name, first name' ");
  t.line("; ?");
  t.line(";");
  t.line("; ?");
  t.line(";");
  t.blank();
  t.separator();
  t.blank();

  t.line("# 4. TEXT");
  t.blank();
  t.text_field("_publ_section_synopsis", {}, 42, ";  ?");
  t.text_field("_publ_section_abstract", {}, 42, "; ?", ";          ");
  t.text_field("_publ_section_comment");
  // The comment column is 31 here. The second hint gets a line of its own, 30 blanks in, between
  // the data name and the opening ";" line.
  t.text_field("_publ_section_exptl_prep", {"# Details of the preparation of the sample(s)", "# should be given here."},
               31);
  for (std::string_view n : {"_publ_section_exptl_refinement", "_publ_section_references",
                             "_publ_section_figure_captions", "_publ_section_acknowledgements"})
    t.text_field(n);
  t.blank();
  t.separator();
  t.blank();

  // The data block of the structure.
  t.separator();
  t.line("# If more than one structure is reported, the remaining sections should be");
  t.line("# completed per structure. For each data set, replace the '?' in the");
  t.line("# data_? line below by a unique identifier.");
  t.blank();
  // Trailing blanks are removed first, so a name made only of blanks counts as missing and gives
  // "data_?", while "quartz  " gives "data_quartz". The name should have no blanks inside, because
  // a CIF block name ends at the first one.
  const std::string name = rtrim(block_name);
  t.line(name.empty() ? std::string("data_?") : "data_" + name);
  t.blank();
  t.blank();
  t.separator();
  t.blank();

  t.line("# 5. CHEMICAL DATA");
  t.blank();
  t.text_field("_chemical_name_systematic");
  for (std::string_view n : {"_chemical_name_common", "_chemical_formula_moiety", "_chemical_formula_structural",
                             "_chemical_formula_analytical", "_chemical_formula_iupac", "_chemical_formula_sum",
                             "_chemical_formula_weight", "_chemical_melting_point"})
    t.value(n, 35);
  t.value("_chemical_compound_source", 35, {"# for minerals and ", "# natural products"});
  t.blank();
  // Six names are matched by six "?" in the row. Only the last name, the neutron scattering
  // length, carries the remark.
  t.loop_last_comment({"_atom_type_symbol", "_atom_type_description", "_atom_type_scat_dispersion_real",
                       "_atom_type_scat_dispersion_imag", "_atom_type_scat_source", "_atom_type_scat_length_neutron"},
                      "# include if applicable", "    ?    ?    ?    ?    ?      ?    ");
  t.blank();
  t.separator();
  t.blank();

  // The heading depends on the variant, but the cell and symmetry items after it do not; they are
  // written for every data_kind.
  if (single) t.line("# 6. CRYSTAL DATA");
  if (powder) t.line("# 6. POWDER SPECIMEN AND CRYSTAL DATA");
  t.blank();
  t.value("_symmetry_cell_setting");
  t.value("_symmetry_space_group_name_H-M");
  t.value("_symmetry_space_group_name_Hall");
  t.blank();
  t.loop_last_comment({"_symmetry_equiv_pos_as_xyz"}, "#<--must include 'x,y,z'", " ?");
  t.blank();
  for (std::string_view n : {"_cell_length_a", "_cell_length_b", "_cell_length_c", "_cell_angle_alpha",
                             "_cell_angle_beta", "_cell_angle_gamma", "_cell_volume", "_cell_formula_units_Z",
                             "_cell_measurement_temperature"})
    t.value(n);
  t.text_field("_cell_special_details");
  if (single) {
    for (std::string_view n : {"_cell_measurement_reflns_used", "_cell_measurement_theta_min",
                               "_cell_measurement_theta_max"})
      t.value(n);
    t.blank();
    for (std::string_view n : {"_exptl_crystal_description", "_exptl_crystal_colour", "_exptl_crystal_size_max",
                               "_exptl_crystal_size_mid", "_exptl_crystal_size_min", "_exptl_crystal_size_rad",
                               "_exptl_crystal_density_diffrn", "_exptl_crystal_density_meas",
                               "_exptl_crystal_density_method", "_exptl_crystal_F_000"})
      t.value(n);
  }
  if (powder) {
    t.line("# The next three fields give the specimen dimensions in mm.  The equatorial");
    t.line("# plane contains the incident and diffracted beam.");
    t.blank();
    // With column 35 the "?" stands in column 35 and the first hint starts in column 43. The
    // second hint follows on its own line after 42 blanks, so the hints line up.
    t.value("_pd_spec_size_axial", 35, {"# perpendicular to ", "# equatorial plane"});
    t.value("_pd_spec_size_equat", 35, {"# parallel to ", "# scattering vector", "# in transmission"});
    t.value("_pd_spec_size_thick", 35, {"# parallel to ", "# scattering vector", "# in reflection"});
    t.blank();
    t.line("# The next five fields are character fields that describe the specimen.");
    t.blank();
    t.text_field("_pd_spec_mounting",
                 {"# This field should be", "# used to give details of the", "# container."}, 43);
    t.value("_pd_spec_mount_mode", 35, {"# options are 'reflection'", "# or 'transmission'"});
    t.value("_pd_spec_shape", 35, {"# options are 'cylinder' ", "# 'flat_sheet' or 'irregular'"});
    t.value("_pd_char_particle_morphology", 35);
    t.value("_pd_char_colour", 35, {"# use ICDD colour descriptions"});
    t.blank();
    t.line("# The following three fields describe the preparation of the specimen.");
    t.line("# The cooling rate is in K/min.  The pressure at which the sample was");
    t.line("# prepared is in kPa.  The temperature of preparation is in K.");
    t.blank();
    for (std::string_view n : {"_pd_prep_cool_rate", "_pd_prep_pressure", "_pd_prep_temperature"}) t.value(n, 35);
  }
  t.blank();
  t.line("# The next four fields are normally only needed for transmission experiments.");
  t.blank();
  for (std::string_view n : {"_exptl_absorpt_coefficient_mu", "_exptl_absorpt_correction_type",
                             "_exptl_absorpt_process_details", "_exptl_absorpt_correction_T_min",
                             "_exptl_absorpt_correction_T_max"})
    t.value(n);
  t.blank();
  t.separator();
  t.blank();

  t.line("# 7. EXPERIMENTAL DATA");
  t.blank();
  t.text_field("_exptl_special_details");
  if (powder) {
    t.blank();
    t.line("# The following item is used to identify the equipment used to record");
    t.line("# the powder pattern when the diffractogram was measured at a laboratory");
    t.line("# other than the authors' home institution, e.g. when neutron or");
    t.line("# synchrotron radiation is used.");
    t.blank();
    t.text_field("_pd_instr_location");
    t.text_field("_pd_calibration_special_details", {"# description of the method used", "# to calibrate the instrument"},
                 43);
  }
  t.blank();
  for (std::string_view n : {"_diffrn_ambient_temperature", "_diffrn_radiation_type", "_diffrn_radiation_wavelength",
                             "_diffrn_radiation_source", "_diffrn_source", "_diffrn_source_target",
                             "_diffrn_source_type"})
    t.value(n);
  t.blank();
  for (std::string_view n : {"_diffrn_radiation_monochromator", "_diffrn_measurement_device_type",
                             "_diffrn_measurement_method"})
    t.value(n);
  t.value("_diffrn_detector_area_resol_mean", 38, not_v2);
  t.value("_diffrn_detector");
  t.value("_diffrn_detector_type", 38, {"# make or model of detector"});
  if (powder) {
    t.value("_pd_meas_scan_method", 38, {"# options are 'step', 'cont',", "# 'tof', 'fixed' or", "# 'disp' (= dispersive)"});
    t.text_field("_pd_meas_special_details", {}, 42, ";  ?");
  }
  if (single) {
    t.blank();
    for (std::string_view n : {"_diffrn_reflns_number", "_diffrn_reflns_av_R_equivalents",
                               "_diffrn_reflns_av_sigmaI/netI", "_diffrn_reflns_theta_min", "_diffrn_reflns_theta_max"})
      t.value(n);
    // These names are kept apart from the list above because each of them carries the version
    // remark. The last one has 36 characters, which just leaves room for one blank before the "?"
    // in column 38.
    for (std::string_view n : {"_diffrn_reflns_theta_full", "_diffrn_measured_fraction_theta_max",
                               "_diffrn_measured_fraction_theta_full"})
      t.value(n, 38, not_v2);
    for (std::string_view n : {"_diffrn_reflns_limit_h_min", "_diffrn_reflns_limit_h_max", "_diffrn_reflns_limit_k_min",
                               "_diffrn_reflns_limit_k_max", "_diffrn_reflns_limit_l_min", "_diffrn_reflns_limit_l_max",
                               "_diffrn_reflns_reduction_process"})
      t.value(n);
    t.blank();
    for (std::string_view n : {"_diffrn_standards_number", "_diffrn_standards_interval_count",
                               "_diffrn_standards_interval_time", "_diffrn_standards_decay_%"})
      t.value(n);
    // The row starts in the first column although the names are indented. CIF separates values by
    // white space, so only the count of three matters.
    t.loop({"_diffrn_standard_refln_index_h", "_diffrn_standard_refln_index_k", "_diffrn_standard_refln_index_l"},
           "?   ?   ?");
  }
  if (powder) {
    t.blank();
    t.line("# The following four items give details of the measured (not processed)");
    t.line("# powder pattern.  Angles are in degrees.");
    t.blank();
    for (std::string_view n : {"_pd_meas_number_of_points", "_pd_meas_2theta_range_min", "_pd_meas_2theta_range_max",
                               "_pd_meas_2theta_range_inc"})
      t.value(n, 35);
    t.blank();
    t.line("# The following three items are used for time-of-flight measurements only.");
    t.blank();
    for (std::string_view n : {"_pd_instr_dist_src/spec", "_pd_instr_dist_spec/detc", "_pd_meas_2theta_fixed"})
      t.value(n, 35);
  }
  t.blank();
  t.separator();
  t.blank();

  t.line("# 8. REFINEMENT DATA");
  t.blank();
  t.text_field("_refine_special_details");
  if (powder) {
    t.blank();
    t.line("# Use the next field to give any special details about the fitting of the");
    t.line("# powder pattern.");
    t.blank();
    t.text_field("_pd_proc_ls_special_details");
    t.blank();
    t.line("# The next three items are given as text.");
    t.blank();
    t.value("_pd_proc_ls_profile_function", 35);
    t.value("_pd_proc_ls_background_function", 35);
    t.text_field("_pd_proc_ls_pref_orient_corr");
  }
  if (single) {
    t.blank();
    t.value("_reflns_number_total");
    // The comment column is given as 41, so two blanks follow the "?" in column 38 instead of the
    // usual three.
    t.value("_reflns_number_gt", 38, not_v2, 41);
    t.value("_reflns_threshold_expression", 38, not_v2, 41);
  }
  if (powder) {
    t.blank();
    for (std::string_view n : {"_pd_proc_ls_prof_R_factor", "_pd_proc_ls_prof_wR_factor",
                               "_pd_proc_ls_prof_wR_expected"})
      t.value(n, 35);
    t.blank();
    t.line("# The following four items apply to angular dispersive measurements.");
    t.line("# 2theta minimum, maximum and increment (in degrees) are for the");
    t.line("# intensities used in the refinement.");
    t.blank();
    for (std::string_view n : {"_pd_proc_2theta_range_min", "_pd_proc_2theta_range_max", "_pd_proc_2theta_range_inc",
                               "_pd_proc_wavelength"})
      t.value(n, 35);
    t.blank();
    // The comment column is 38 instead of the 43 that goes with column 35, which leaves two blanks
    // after the "?" and more room for the longer hints.
    t.value("_pd_block_diffractogram_id", 35,
            {"# The id used for the block containing", "# the powder pattern profile (section 11)."}, 38);
    t.blank();
    t.line("# Give appropriate details in the next two text fields.");
    t.blank();
    t.value("_pd_proc_info_excluded_regions", 35);
    t.value("_pd_proc_info_data_reduction", 35);
  }
  t.blank();
  for (std::string_view n : {"_refine_ls_structure_factor_coef", "_refine_ls_matrix_type", "_refine_ls_R_I_factor",
                             "_refine_ls_R_Fsqd_factor", "_refine_ls_R_factor_all"})
    t.value(n);
  // Items with the version remark are written one at a time between the plain lists. To move an
  // item from one kind to the other, split or join the lists at that place so that the order in
  // the file stays the same.
  t.value("_refine_ls_R_factor_gt", 38, not_v2);
  t.value("_refine_ls_wR_factor_all");
  t.value("_refine_ls_wR_factor_ref", 38, not_v2);
  t.value("_refine_ls_goodness_of_fit_all");
  t.value("_refine_ls_goodness_of_fit_ref", 38, not_v2);
  for (std::string_view n : {"_refine_ls_restrained_S_all", "_refine_ls_restrained_S_obs", "_refine_ls_number_reflns",
                             "_refine_ls_number_parameters", "_refine_ls_number_restraints",
                             "_refine_ls_number_constraints", "_refine_ls_hydrogen_treatment",
                             "_refine_ls_weighting_scheme", "_refine_ls_weighting_details"})
    t.value(n);
  t.value("_refine_ls_shift/su_max", 38, not_v2);
  t.value("_refine_ls_shift/su_mean", 38, not_v2);
  for (std::string_view n : {"_refine_diff_density_max", "_refine_diff_density_min", "_refine_ls_extinction_method",
                             "_refine_ls_extinction_coef", "_refine_ls_abs_structure_details",
                             "_refine_ls_abs_structure_Flack", "_refine_ls_abs_structure_Rogers"})
    t.value(n);
  t.blank();
  t.line("# The following items identify the programs used.");
  t.blank();
  for (std::string_view n : {"_computing_data_collection", "_computing_cell_refinement", "_computing_data_reduction",
                             "_computing_structure_solution", "_computing_structure_refinement",
                             "_computing_molecular_graphics", "_computing_publication_material"})
    t.value(n);
  t.blank();
  t.separator();
  t.blank();

  t.line("# 9. ATOMIC COORDINATES AND DISPLACEMENT PARAMETERS");
  t.blank();
  // This loop is written by hand because its remark belongs to the sixth name, and
  // loop_last_comment() can only mark the last one.
  t.line("loop_");
  for (std::string_view n : {"_atom_site_label", "_atom_site_fract_x", "_atom_site_fract_y", "_atom_site_fract_z",
                             "_atom_site_U_iso_or_equiv"})
    t.line("    " + std::string(n));
  t.line(cif_text::to_column("    _atom_site_adp_type", 42) + "# Not in version 2.0.1");
  for (std::string_view n : {"_atom_site_calc_flag", "_atom_site_calc_attached_atom", "_atom_site_refinement_flags",
                             "_atom_site_occupancy", "_atom_site_disorder_assembly", "_atom_site_disorder_group",
                             "_atom_site_type_symbol"})
    t.line("    " + std::string(n));
  // The 13 placeholders stand for five names, the marked one and seven more. A name added to or
  // taken from either list changes this number too.
  t.line(cif_text::placeholders(13, 4));
  t.blank();
  // Eight names need eight placeholders: the label, six U terms and the type symbol. The
  // off-diagonal terms are listed as 12, 13, 23, and values filled in have to follow that order.
  t.loop({"_atom_site_aniso_label", "_atom_site_aniso_U_11", "_atom_site_aniso_U_22", "_atom_site_aniso_U_33",
          "_atom_site_aniso_U_12", "_atom_site_aniso_U_13", "_atom_site_aniso_U_23", "_atom_site_aniso_type_symbol"},
         cif_text::placeholders(8, 4));
  t.blank();
  t.line("# Note: if the displacement parameters were refined anisotropically");
  t.line("# the U matrices should be given as for single-crystal studies.");
  t.blank();
  t.separator();
  t.blank();

  t.line("# 10. MOLECULAR GEOMETRY");
  t.blank();
  t.value("_geom_special_details");
  t.blank();
  t.loop({"_geom_bond_atom_site_label_1", "_geom_bond_atom_site_label_2", "_geom_bond_site_symmetry_1",
          "_geom_bond_site_symmetry_2", "_geom_bond_distance", "_geom_bond_publ_flag"},
         cif_text::placeholders(6, 4));
  t.blank();
  t.loop({"_geom_contact_atom_site_label_1", "_geom_contact_atom_site_label_2", "_geom_contact_distance",
          "_geom_contact_site_symmetry_1", "_geom_contact_site_symmetry_2", "_geom_contact_publ_flag"},
         cif_text::placeholders(6, 4));
  t.blank();
  // The indent of 0 is given twice, once for the row and once for the names, so the whole loop
  // starts in the first column. The two arguments are independent of each other.
  t.loop({"_geom_angle_atom_site_label_1", "_geom_angle_atom_site_label_2", "_geom_angle_atom_site_label_3",
          "_geom_angle_site_symmetry_1", "_geom_angle_site_symmetry_2", "_geom_angle_site_symmetry_3", "_geom_angle",
          "_geom_angle_publ_flag"},
         cif_text::placeholders(8, 0), 0);
  t.blank();
  t.loop({"_geom_torsion_atom_site_label_1", "_geom_torsion_atom_site_label_2", "_geom_torsion_atom_site_label_3",
          "_geom_torsion_atom_site_label_4", "_geom_torsion_site_symmetry_1", "_geom_torsion_site_symmetry_2",
          "_geom_torsion_site_symmetry_3", "_geom_torsion_site_symmetry_4", "_geom_torsion", "_geom_torsion_publ_flag"},
         cif_text::placeholders(10, 0), 0);
  t.blank();
  // Eleven names are matched by 11 placeholders: three labels, three symmetry codes, three
  // distances, the angle and the publication flag.
  t.loop({"_geom_hbond_atom_site_label_D", "_geom_hbond_atom_site_label_H", "_geom_hbond_atom_site_label_A",
          "_geom_hbond_site_symmetry_D", "_geom_hbond_site_symmetry_H", "_geom_hbond_site_symmetry_A",
          "_geom_hbond_distance_DH", "_geom_hbond_distance_HA", "_geom_hbond_distance_DA", "_geom_hbond_angle_DHA",
          "_geom_hbond_publ_flag"},
         cif_text::placeholders(11, 0), 0);
  t.blank();
  t.separator();
  t.blank();

  t.separator();
  t.line("# Additional structures (last six sections and associated data_? identifiers)");
  t.line("# may be added at this point.");
  t.separator();
  t.blank();
  // The test lines come after the place where further structures may be added, so that they stay
  // at the end of the file when the user inserts more data blocks.
  t.charset_test();
  write_cif_file(filename, t.lines());
}

}  // namespace crystlib::io_formats
