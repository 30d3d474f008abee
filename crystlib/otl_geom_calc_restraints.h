// Module geom_calculations: the restraint file of the distance analysis with
// standard deviations. On request the analysis offers every neighbour and every
// angle between two near neighbours to a restraint_lists object, which writes
// "OTL_Restraints.tpcr": the independent distances and the angles with their
// deviations as tables and as DFIX / AFIX instruction lines, to be edited and
// pasted into control files.
//
// The file gathers the restraints of every analysis of a run: each analysis
// adds its section after those already written, and the file is written under
// a temporary name and renamed into place when the analysis ends.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "crystlib/fsmall.h"
#include "crystlib/otl_symmetry.h"

namespace crystlib::geom_calculations {

inline constexpr const char* Restraint_File_Name = "OTL_Restraints.tpcr";
inline constexpr int Max_Restraints = 500;     // texts kept in each list
inline constexpr int Len_Restraint_Text = 132;

// The records of the sections completed in this run, in order; the next
// restraint file starts with them.
inline std::vector<std::string> restraint_file_records;

// Starts a new run: the next restraint file holds only its own section.
void init_restraint_file();

// The restraint lists of one analysis. The constructor does the opening work
// (lun_cons, the unit number of the file, must be positive; the heading, the
// reference-rotation number of every operator); close() writes the lists and
// puts the whole file in place through the replacing writer, reporting a
// failure in err_geom. An object destroyed without close() (the analysis
// failed) discards its section: the file in place keeps what it held.
class restraint_lists {
 public:
  restraint_lists(int lun_cons, const crystallographic_symmetry::group_symmetry_type& spg);
  ~restraint_lists();
  restraint_lists(const restraint_lists&) = delete;
  restraint_lists& operator=(const restraint_lists&) = delete;

  // False when no unit was given for the file (err_geom is then set).
  bool active() const { return active_; }

  // Neighbour slot of the current central atom i (1, 2, ... in the order of
  // the search): labels of i and of neighbour atom k, operator number op,
  // lattice translation t, distance d and its deviation sd. Kept as a
  // distance restraint unless it repeats one already kept.
  void add_distance(int slot, std::string_view lab_i, std::string_view lab_k, int op, const vec3f& t, float d,
                    float sd);
  // Start of the angle pass of central atom i.
  void begin_angles(std::string_view lab_i);
  // Angle theta (deviation sigma) at the first neighbour, slot_j, of the pair
  // slot_j, slot_k of the current central atom; dlab_j and dlab_k are their
  // display labels.
  void add_angle(std::string_view lab_i, int slot_j, std::string_view dlab_j, int slot_k, std::string_view dlab_k,
                 float theta, float sigma);
  // Closing work: totals and lists; the file is put in place.
  void close();

  int distance_count() const { return n_dist_; }
  int angle_count() const { return n_angl_; }

 private:
  struct slot_info {
    int op = 0;
    vec3f t{};
  };
  void line(const std::string& text);
  void lines(const std::vector<std::string>& records);
  std::string code(int slot) const;
  vec3f total_translation(int slot) const;
  int rotation_number(int slot) const;

  const crystallographic_symmetry::group_symmetry_type& spg_;
  bool active_ = false;
  std::vector<std::string> section_;
  std::vector<int> rot_num_;
  std::vector<slot_info> slots_;
  std::vector<std::string> const_text_, dist_text_, angl_text_;
  int n_dist_ = 0, n_angl_ = 0;
  int lost_dist_ = 0, lost_angl_ = 0;
};

}  // namespace crystlib::geom_calculations
