// The Constraints section of the editor: the relations between refined
// parameters that shared parameter numbers of the refinement codes make,
// shown as four lists (global, atomic, profile and propagation-vector
// codes) of parents with their children, and the dialog that creates a
// relation, links a parameter to it with a factor, changes a factor or
// removes a link, all by changing the codes of the parameter model.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace scrivel::scrivel_constraints {

// One parent (a parameter number that further codes share) with its
// children (those further codes), as the lists show them.
struct Constr_Type {
  int Id_Padre = 0;               // position in the list, the tree item of the parent
  std::string NamePadre;          // at most 50 characters
  int NumH = 0;                   // number of children
  std::vector<int> Id_Hijo;       // tree items of the children
  std::vector<std::string> NameHijo;
};

// A list of parents. Child j of parent i has the item i * stride + j; the
// stride is 1000 while that keeps every item unique (fewer than 1000 parents
// and children per parent), and the next power of ten above both otherwise.
struct constr_list {
  std::vector<Constr_Type> rec;
  int stride = 1000;
  int count() const { return static_cast<int>(rec.size()); }
};

inline constr_list ListConstr_GLB, ListConstr_XL, ListConstr_PAR, ListConstr_NVK;
inline std::vector<int> done_par;
inline bool Save_Constr = false;

// Rebuilds the key's list from the codes (NAMPAR and done_par must be set).
void get_list_ph(std::string_view key);
void del_listhijo(int parent, int child, constr_list& list);
void del_listpadre(int parent, constr_list& list);
// Sets Id_Padre and Id_Hijo from the positions, with a stride that keeps
// parent and child items apart.
void renumber(constr_list& list);
// The parent and child (0 for a parent item) of a tree item; parent 0 when
// the item is none of the list's.
void split_item(const constr_list& list, int item, int& parent, int& child);

// The code of the model position an item text (or a name) names: the text
// before "Factor:"; nullptr when it names none.
float* code_of_text(std::string_view text);

// Renumbers every code as Save does (the symmetry constraints, the decoding
// and the rebuilding of the codes); false with a message when refused.
bool rederive_codes();

void info_constraints();

}  // namespace scrivel::scrivel_constraints
