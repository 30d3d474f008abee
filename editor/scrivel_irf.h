// The resolution-file editor (Templates > Instrumental Resolution File): a
// tabbed dialog that shows, creates and rewrites ".irf" files in the form
// the engine's resolution-file reader takes, independently of the control
// file that is open; and its own reader and writer of those files.
#pragma once

#include <array>
#include <string>
#include <vector>

namespace scrivel::scrivel_templates {

inline constexpr int irf_max_rows = 2, irf_max_points = 60;

// What a resolution file holds, as the editor reads and writes it.
struct irf_record {
  std::string irf_title;
  int irf_ireso = 0;
  int irf_jobt = 0;   // 1 XR, 2 XRC, 3 NEUT, 4 NEUC, 5 TOF, 6 TOFC (0: none)
  int irf_prof = 0;
  std::array<float, 3> irf_shape{};
  std::array<float, 3> irf_wave{};
  int irf_geom = 0;   // 1 BRAG, 2 DEBY, 3 SYNC, 4 PSD, 5 TRMB, 6 TRMF (0: none)
  float irf_geomval = 0;
  std::array<float, 3> irf_range{};
  float irf_cthm = 0, irf_rkk = 0;
  std::array<float, 2> irf_asym{};
  std::array<std::array<float, 6>, irf_max_rows> irf_uvw{};
  int n_uvw = 0;
  int irf_npoints = 0;
  std::array<std::array<float, 3>, irf_max_points> irf_hghl{};
  float irf_twoth = 0;
  std::array<float, 2> irf_d2tof{};
  std::array<float, 3> irf_sigma{}, irf_gamma{};
  std::array<float, 4> irf_d2tot{}, irf_alfbe{}, irf_alfbt{};
  int ich_jobt = 0, ich_prof = 0, ich_wave = 0, ich_geom = 0, ich_thrg = 0, ich_cthm = 0, ich_rkk = 0, ich_asym = 0,
      ich_uvw = 0, ich_twoth = 0, ich_tofrg = 0, ich_d2tof = 0, ich_sigma = 0, ich_gamma = 0, ich_d2tot = 0,
      ich_alfbe = 0, ich_alfbt = 0;
};

// The resolution kind named on the first line of a file ("ireso" and one
// number); 0 when it names none or the file cannot be read.
int type_irf_file(const std::string& file);
// The kind a title line names (as type_irf_file reads it).
int kind_of_title(const std::string& line);

// Reads a resolution file into rec for the given kind. False, with the
// message, when the file cannot be opened or its first line read, or when a
// line holds a number that is not finite (or beyond 1e9), named with its
// file and line; lines
// beyond the record's two width rows or 60 points are ignored and named in
// `warnings`.
bool read_irf_record(const std::string& file, int kind, irf_record& rec, std::string& message,
                     std::vector<std::string>& warnings);
// The lines of the file for a record, in the layout the engine reads.
std::vector<std::string> irf_lines(const irf_record& rec);

// The dialog's working parts: fills it from a record (pages of the kind),
// and takes a record from it (false, with the message shown, when the job
// does not fit the kind).
void fill_irf_dialog(const irf_record& rec, int kind);
bool read_irf_dialog(irf_record& rec);

// Reads name + ".irf" into the dialog; a file that cannot be read is
// reported and the dialog is left as it was.
void load_irf_file(const std::string& name, int kind);
// Writes the dialog into name + ".irf" (replacing it through a temporary
// file); an error box when it cannot be written.
void save_irf_file(const std::string& name);
// The dialog, until Exit.
void irf_template();

}  // namespace scrivel::scrivel_templates
