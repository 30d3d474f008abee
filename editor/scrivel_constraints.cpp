/*
 * Turns the refinement codes of the model into four lists of parents and children, shows them as
 * trees on the pages of a tabbed dialog, and writes edits back into the codes. info_constraints
 * drives it all: the codes are rederived first, then the names, done_par and the lists are built
 * in that order, because each step reads the one before. A tree item is a number computed from
 * list positions, so every change to a list ends in renumber and the tree is filled again. Edits
 * find their code through the item's text, so the text layouts and code_of_text must agree on the
 * "Factor:" label.
 */
#include "editor/scrivel_constraints.h"

#include <cmath>
#include <cstdlib>
#include <functional>
#include <stdexcept>
#include <limits>

#include "crystlib/farray.h"
#include "crystlib/fortran_format.h"
#include "crystlib/ftext.h"
#include "crystlib/program_stop.h"
#include "crystlib/otl_string_util_text.h"
#include "editor/rc/scrivel_rc_constraints.h"
#include "editor/scrivel_codewords.h"
#include "editor/scrivel_dialog_aids.h"
#include "editor/scrivel_files.h"
#include "engine/afpd_par.h"
#include "engine/zv_codes.h"
#include "engine/zv_names.h"

namespace scrivel::scrivel_constraints {

namespace tp = engine::tessival_params;
namespace tc = engine::tessival_codes;
namespace nm = engine::tessival_names_mod;
namespace cw = scrivel::scrivel_codewords;
namespace ff = crystlib::fortran_format;
using namespace winteracter;
using namespace scrivel::rc;
using namespace scrivel::dialog_aids;
using cw::group;

namespace {

// The field is 12 wide and right-aligned, and only trailing blanks go: 0.5 becomes six blanks and
// "0.5000".
std::string factor_text(float f) { return crystlib::rtrim(ff::write("(f12.4)", {f})); }

// The text before "Factor:" (the whole text when it has none).
std::string name_part(std::string_view text) {
  // Without the label find gives npos, and substr(0, npos) is the whole text.
  const auto at = text.find("Factor:");
  return crystlib::trim(text.substr(0, at));
}

// On false g keeps its old value, so callers must test the result before using it.
bool group_of(std::string_view key, group& g) {
  const std::string k = crystlib::string_utilities::l_case(std::string(key));
  if (k.size() < 2) return false;
  const std::string two = k.substr(0, 2);
  if (two == "gl") g = group::glb;
  else if (two == "xl") g = group::xl;
  else if (two == "pa") g = group::par;
  else if (two == "nv") g = group::nvk;
  else return false;
  return true;
}

// Every code of the four groups in the order the children are listed: per
// pattern the profile codes of every phase, then the global codes; then per
// phase its atoms' codes, then its propagation-vector codes.
template <class Fn>
void walk_children_order(Fn&& fn) {
  // This order differs from walk_group's and sets the order of the children on screen. All four
  // groups are visited because a number can be shared across groups.
  for (int ip = 1; ip <= tp::N_PATT; ++ip) {
    for (int p = 1; p <= tp::NPHASE; ++p)
      for (int s = 1; s <= tp::MPAR; ++s) fn(tp::APAR(p, s, ip), group::par, p, s, ip);
    for (int s = 1; s <= tp::NGL; ++s) fn(tp::AGLB(s, ip), group::glb, s, ip, 0);
  }
  // Atoms are numbered on through the phases: with 3 atoms in phase 1, the first atom of phase 2
  // is row 4 of A.
  int a = 0;
  for (int p = 1; p <= tp::NPHASE; ++p) {
    for (int j = 1; j <= tp::NATOM(p); ++j) {
      ++a;
      for (int s = 1; s <= tp::NAT_P; ++s) fn(tp::A(a, s), group::xl, a, s, p);
    }
    for (int v = 1; v <= tp::NVK(p); ++v)
      for (int c = 1; c <= 3; ++c) fn(tp::AVK(p, v, c), group::nvk, p, v, c);
  }
}

// Position names are padded with blanks to 20 characters, so blanks at the ends must not decide
// the comparison.
bool same_name(const std::string& a, const std::string& b) { return crystlib::trim(a) == crystlib::trim(b); }


// The list of a key ("gl", "xl", "pa", "nv" by its first two letters, any
// case); nullptr for any other key.
constr_list* list_of(std::string_view key) {
  group g;
  if (!group_of(key, g)) return nullptr;
  switch (g) {
    case group::glb: return &ListConstr_GLB;
    case group::xl: return &ListConstr_XL;
    case group::par: return &ListConstr_PAR;
    case group::nvk: return &ListConstr_NVK;
  }
  return nullptr;
}

// Text layouts (the factor in (f12.4) without trailing blanks): a built
// parent, a built or added child, a new parent (60 characters before the
// record keeps 50) and a modified item.
std::string parent_text(const std::string& name, float f) {
  // 29 characters, the 7 of the label and the 12 of the factor make 48, which fits the 50 a parent
  // record keeps.
  return crystlib::pad(crystlib::pad(name, 20), 29) + "Factor:" + factor_text(f);
}
std::string child_text(const std::string& name, float f) {
  // The label starts two columns earlier than in a parent; modified_text uses the same 27 and 29.
  return crystlib::pad(crystlib::pad(name, 20), 27) + "Factor:" + factor_text(f);
}
std::string new_parent_text(const std::string& name, float f) {
  return crystlib::pad(crystlib::pad(name, 29), 29) + "Factor: " + factor_text(f);
}
// Only the part before the label survives, so the old factor is dropped whatever its length. With
// the blank after the label a parent comes to 29 + 8 + 12 = 49 characters.
std::string modified_text(const std::string& text, float f, bool parent) {
  const auto at = text.find("Factor:");
  const std::string before = text.substr(0, at == std::string::npos ? text.size() : at);
  return crystlib::pad(before, parent ? 29 : 27) + "Factor: " + factor_text(f);
}

}  // namespace

// Must run after every change to rec or to a NumH, since split_item decodes tree items by
// position. NumH is the authority here: both child vectors are resized to it, so a stale NumH
// would cut off a child just added.
void renumber(constr_list& list) {
  int widest = list.count();
  for (const auto& r : list.rec) widest = std::max(widest, r.NumH);
  // The stride must exceed both the parent count and the largest child count. With 1000 children a
  // stride of 1000 would give child 1000 of parent 1 the item 2000, which splits as parent 2 with
  // child 0; the loop therefore goes on to 10000.
  long long stride = 1000;
  while (stride <= widest) stride *= 10;
  // Every item is below stride * (count + 1), so this 64-bit test covers them all before anything
  // is narrowed to int. With a stride of 100000, 21473 parents pass and 21474 throw. The list's
  // numbering is still unchanged at this point.
  if (stride * (static_cast<long long>(list.count()) + 1) > std::numeric_limits<int>::max())
    throw std::length_error("constraint list too large for its item numbers");
  list.stride = static_cast<int>(stride);
  for (int i = 1; i <= list.count(); ++i) {
    Constr_Type& r = list.rec[static_cast<size_t>(i - 1)];
    r.Id_Padre = i;
    r.Id_Hijo.resize(static_cast<size_t>(r.NumH));
    r.NameHijo.resize(static_cast<size_t>(r.NumH));
    for (int j = 1; j <= r.NumH; ++j) r.Id_Hijo[static_cast<size_t>(j - 1)] = i * list.stride + j;
  }
}

void split_item(const constr_list& list, int item, int& parent, int& child) {
  // Both results are cleared first, so each early return below reports "no item".
  parent = child = 0;
  if (item <= 0) return;
  // Items below the stride can only be parents, because the smallest child item is stride + 1.
  if (item < list.stride) {
    if (item <= list.count()) parent = item;
    return;
  }
  // With stride 1000, item 3007 is child 7 of parent 3; item 3000 leaves child 0 and is refused.
  const int i = item / list.stride, j = item % list.stride;
  if (i < 1 || i > list.count() || j < 1 || j > list.rec[static_cast<size_t>(i - 1)].NumH) return;
  parent = i;
  child = j;
}

namespace {

// Fills the children of parent i (parameter number p) of the key's list;
// NumH becomes the number of texts written.
void get_listhijos(std::string_view key, int i, int p) {
  constr_list* list = list_of(key);
  if (!list || i < 1 || i > list->count()) return;
  Constr_Type& r = list->rec[static_cast<size_t>(i - 1)];
  // The children are collected afresh, and NumH is set from them at the end; Id_Hijo is left to
  // the renumber call that closes get_list_ph.
  r.NameHijo.clear();
  const std::string parent = p >= 1 && p <= tp::NAMPAR.size() ? tp::NAMPAR(p) : std::string();
  bool parent_seen = false;
  walk_children_order([&](float code, group g, int a, int b, int c) {
    if (tc::code_number(code) != p) return;
    const std::string name = cw::position_name(g, a, b, c);
    // The parent's own position carries the number too and must not appear as its own child. It is
    // skipped just once, so a second position with the same name is still listed.
    if (!parent_seen && same_name(name, parent)) {
      parent_seen = true;
      return;
    }
    // Each child shows the factor of its own code: 21.5 gives number 2 and factor 1.5, and -20.5
    // gives number 2 and factor -0.5.
    int n = 0;
    float f = 0;
    cw::get_faccode(code, n, f);
    r.NameHijo.push_back(child_text(name, f));
  });
  r.NumH = static_cast<int>(r.NameHijo.size());
}

}  // namespace

void get_list_ph(std::string_view key) {
  group g;
  if (!group_of(key, g)) return;
  constr_list& list = *list_of(key);
  list.rec.clear();
  // The marks are cleared for each key, so a number shared across groups can have a parent in more
  // than one list.
  std::fill(done_par.begin(), done_par.end(), 0);
  // One count of the model serves every code visited below; it stays valid because this walk
  // changes no code.
  const cw::code_census census;
  cw::walk_group(g, [&](float code, int, int, int) {
    // This drops both -1 (number 0) and 0 (no other code carries the number): a parent needs at
    // least one child.
    if (census.equal_codepar(code) <= 0) return;
    int p = 0;
    float f = 0;
    cw::get_faccode(code, p, f);
    if (p < 1) return;
    // done_par starts with one slot per number up to Maximum_Lcode; a higher number extends it
    // with unmarked slots.
    if (static_cast<size_t>(p) > done_par.size()) done_par.resize(static_cast<size_t>(p), 0);
    // The first code met with a number creates the parent, and later carriers of it are passed
    // over.
    if (done_par[static_cast<size_t>(p - 1)] == 1) return;
    Constr_Type r;
    const std::string name = p <= tp::NAMPAR.size() ? tp::NAMPAR(p) : std::string();
    r.NamePadre = parent_text(name, f).substr(0, 50);
    // The record must be in the list before the children are fetched, because get_listhijos finds
    // it by its position, count().
    list.rec.push_back(std::move(r));
    get_listhijos(key, list.count(), p);
    done_par[static_cast<size_t>(p - 1)] = 1;
  });
  renumber(list);
}

namespace {

void add_listhijo(const std::string& text, int parent, constr_list& list) {
  if (parent < 1 || parent > list.count()) return;
  Constr_Type& r = list.rec[static_cast<size_t>(parent - 1)];
  r.NameHijo.push_back(text.substr(0, 50));
  // NumH has to grow before renumber, which would otherwise resize NameHijo back and lose the new
  // child.
  r.NumH = static_cast<int>(r.NameHijo.size());
  renumber(list);
}

}  // namespace

void del_listhijo(int parent, int child, constr_list& list) {
  if (parent < 1 || parent > list.count()) return;
  Constr_Type& r = list.rec[static_cast<size_t>(parent - 1)];
  // Removing the last child removes the parent as well. This test comes before the range check, so
  // with fewer than two children the value of child does not matter.
  if (r.NumH < 2) {
    del_listpadre(parent, list);
    return;
  }
  if (child < 1 || child > r.NumH) return;
  r.NameHijo.erase(r.NameHijo.begin() + (child - 1));
  r.NumH = static_cast<int>(r.NameHijo.size());
  renumber(list);
}

void del_listpadre(int parent, constr_list& list) {
  if (parent < 1 || parent > list.count()) return;
  // Later parents move up one place and get new items from renumber, so a tree filled earlier no
  // longer matches the list.
  list.rec.erase(list.rec.begin() + (parent - 1));
  renumber(list);
}

float* code_of_text(std::string_view text) {
  const std::string name = name_part(text);
  if (name.empty()) return nullptr;
  // As used below, slot 1 selects the group, 2 the parameter or vector component, 3 the atom, 4
  // the propagation vector, 5 the phase and 6 the pattern. Each is range-checked before it indexes
  // an array.
  crystlib::farray<int, 1> ind(6);
  int ier = 0;
  nm::get_indices_from_name(name, ind, ier);
  if (ier != 0) return nullptr;
  // The name must be the one of the position found (the lookup reads the
  // name's parts; a near name would name another position).
  auto in = [](int v, int hi) { return v >= 1 && v <= hi; };
  float* c = nullptr;
  group g = group::glb;
  int a = 0, b = 0, k = 0;
  switch (ind(1)) {
    case 1:
      if (!in(ind(2), tp::NGL) || !in(ind(6), tp::N_PATT)) return nullptr;
      c = &tp::AGLB(ind(2), ind(6)), g = group::glb, a = ind(2), b = ind(6);
      break;
    case 2: {
      if (!in(ind(2), tp::NAT_P) || !in(ind(3), tp::A.size() / tp::NAT_P)) return nullptr;
      // The lookup gives the running atom number, but position_name also needs the phase. With 3
      // and 5 atoms in two phases, atom 4 fails 4 <= 3 and then passes 4 <= 8, so it belongs to
      // phase 2.
      int ph = 0, before = 0;
      for (int p = 1; p <= tp::NPHASE && ph == 0; ++p) {
        if (ind(3) <= before + tp::NATOM(p)) ph = p;
        before += tp::NATOM(p);
      }
      if (ph == 0) return nullptr;
      c = &tp::A(ind(3), ind(2)), g = group::xl, a = ind(3), b = ind(2), k = ph;
      break;
    }
    case 3:
      if (!in(ind(5), tp::NPHASE) || !in(ind(2), tp::MPAR) || !in(ind(6), tp::N_PATT)) return nullptr;
      // APAR and position_name take the phase before the parameter, unlike the order of the slots.
      c = &tp::APAR(ind(5), ind(2), ind(6)), g = group::par, a = ind(5), b = ind(2), k = ind(6);
      break;
    case 4:
      if (!in(ind(5), tp::NPHASE) || !in(ind(4), tp::NVK(ind(5))) || !in(ind(2), 3)) return nullptr;
      c = &tp::AVK(ind(5), ind(4), ind(2)), g = group::nvk, a = ind(5), b = ind(4), k = ind(2);
      break;
    default: return nullptr;
  }
  return same_name(cw::position_name(g, a, b, k), name) ? c : nullptr;
}

bool rederive_codes() {
  // The text is discarded; the writer is called for what it does to the codes on the way.
  std::vector<std::string> lines;
  std::string why;
  if (!scrivel_initialize::write_sequence_text(lines, why)) {
    error_message(why);
    return false;
  }
  try {
    // The writer leaves the codes whole when it has rebuilt them itself.
    if (tp::code_splitted) tc::restore_codes();
  } catch (const crystlib::program_stop& stop) {
    error_message(stop.what());
    return false;
  }
  return true;
}

namespace {

// Ties a tab page to its tree, its list and its names. The pointers lead to the shared lists, so a
// page_info sees their current contents.
struct page_info {
  int page, tree;
  constr_list* list;
  const std::vector<std::string>* names;
  const int* count;
};

std::vector<page_info> pages() {
  return {{IDD_DialogConstraints_GLB, ID_TREE_GLB, &ListConstr_GLB, &cw::name_refinable_glb, &cw::nr_glb},
          {IDD_DialogConstraints_XL, ID_TREE_XL, &ListConstr_XL, &cw::name_refinable_xl, &cw::nr_xl},
          {IDD_DialogConstraints_PAR, ID_TREE_PAR, &ListConstr_PAR, &cw::name_refinable_par, &cw::nr_par},
          {IDD_DialogConstraints_NVK, ID_TREE_NVK, &ListConstr_NVK, &cw::name_refinable_nvk, &cw::nr_nvk}};
}

std::vector<std::string> offered(const page_info& pg) {
  std::vector<std::string> v;
  // The count decides, not the list: get_refinablenames leaves an old list in place when it counts
  // 0.
  if (*pg.count > 0) v = *pg.names;
  return v;
}

void fill_tree(const page_info& pg) {
  // The tree belongs to the tab page, which must be selected while it is filled; the main dialog
  // is selected again at the end for the callers.
  wdialogselect(pg.page);
  wdialogtreeclear(pg.tree);
  for (const Constr_Type& r : pg.list->rec) {
    // A parent goes in before its children, which refer to its item.
    wdialogtreeadd(pg.tree, r.Id_Padre, 0, r.NamePadre);
    for (int j = 1; j <= r.NumH; ++j)
      wdialogtreeadd(pg.tree, r.Id_Hijo[static_cast<size_t>(j - 1)], r.Id_Padre, r.NameHijo[static_cast<size_t>(j - 1)]);
  }
  wdialogselect(IDD_DialogConstraints);
}

// The factor of the code a name names, 1.0 when it names none.
float factor_of(const std::string& name) {
  float f = 1.0f;
  if (const float* c = code_of_text(name)) {
    int n = 0;
    cw::get_faccode(*c, n, f);
  }
  return f;
}

bool read_factor(float& f) {
  // Reading the error code also resets it, so the test after the read sees only an error of that
  // read.
  infoerror(1);
  double v = 0;
  wdialoggetreal(ID_Factor, v);
  if (infoerror(1) != ErrNone) {
    error_message("The factor is not a number");
    return false;
  }
  f = static_cast<float>(v);
  // A factor of 12 with number 2 would make the code 32, which unpacks as number 3 and factor 2.
  // The negated comparison also refuses NaN, and testing the float catches 9.99999999, which
  // rounds to 10.
  if (!(std::fabs(f) < 10.0f)) {
    error_message("The factor must be smaller than 10 in magnitude: a larger one would change the parameter number");
    return false;
  }
  return true;
}

// Dialog 246 with the page's names; `ok` gets the factor and the chosen
// name and says whether the dialog may close. False on Cancel.
bool choose(const std::vector<std::string>& names, int first, float f, bool fixed,
            const std::function<bool(float, const std::string&)>& ok) {
  wdialogload(IDD_DialogCodewords);
  wdialogputmenu(ID_ListPar, names, names.empty() ? 0 : first);
  wdialogputreal(ID_Factor, f, "(f12.4)");
  if (fixed) wdialogfieldstate(ID_ListPar, Disabled);
  wdialogshow(CurrentPos, CurrentPos, IDOK, SemiModeless);
  // Set only once ok accepts the input; while ok or read_factor refuses, the dialog stays open
  // with the user's entries.
  bool done = false;
  run_loop(
      IDD_DialogCodewords,
      [&](int id) {
        if (id == IDCANCEL) return true;
        if (id != IDOK) return false;
        float g = 0;
        if (!read_factor(g)) return false;
        int k = 0;
        std::string name;
        wdialoggetmenu(ID_ListPar, k, name);
        if (!ok(g, name)) return false;
        done = true;
        return true;
      },
      [&](int, const win_message& m) {
        // Picking another name loads the factor of that name's code. With a fixed name the factor
        // being edited must stay as it is.
        if (fixed || m.value2 != ID_ListPar) return;
        int k = 0;
        std::string name;
        wdialoggetmenu(ID_ListPar, k, name);
        wdialogputreal(ID_Factor, factor_of(name), "(f12.4)");
      });
  wdialogunload(IDD_DialogCodewords);
  wdialogselect(IDD_DialogConstraints);
  return done;
}

// The parent and child of the page's selected tree item.
void selected(const page_info& pg, int& parent, int& child) {
  wdialogselect(pg.page);
  int item = 0;
  wdialogtreeget(pg.tree, item);
  wdialogselect(IDD_DialogConstraints);
  // With nothing valid selected both results are 0, which callers must check before indexing the
  // list.
  split_item(*pg.list, item, parent, child);
}

void constraints_new(const page_info& pg) {
  if (pg.list->count() >= tc::Maximum_Lcode) {
    error_message("Exceed limits on List Constraints");
    return;
  }
  const auto names = offered(pg);
  if (names.empty()) {
    error_message("No refined parameters of this kind");
    return;
  }
  // The new parent starts without children and exists only in the list: no code changes here.
  // constraints_add later finds its code through the name in this text.
  choose(names, 1, factor_of(names.front()), false, [&](float f, const std::string& name) {
    Constr_Type r;
    r.NamePadre = new_parent_text(name, f).substr(0, 50);
    pg.list->rec.push_back(std::move(r));
    renumber(*pg.list);
    Save_Constr = true;
    return true;
  });
  fill_tree(pg);
}

void constraints_add(const page_info& pg) {
  int parent = 0, child = 0;
  selected(pg, parent, child);
  // A selected child leads to its parent, so a new link is always made to the parent's number.
  const float* pcode = parent ? code_of_text(pg.list->rec[static_cast<size_t>(parent - 1)].NamePadre) : nullptr;
  if (!pcode) {
    error_message("Not found the Parent");
    return;
  }
  int p = 0;
  float pf = 0;
  cw::get_faccode(*pcode, p, pf);
  // With number 0 the new code would be the bare factor, and nothing would tie the two parameters
  // together.
  if (p == 0) {
    error_message("The parent is not refined");
    return;
  }
  const auto names = offered(pg);
  if (names.empty()) return;
  choose(names, 1, factor_of(names.front()), false, [&](float f, const std::string& name) {
    float* c = code_of_text(name);
    if (!c) {
      error_message("Not found the parameter " + crystlib::trim(name));
      return false;
    }
    // code_of_text returns the address in the model, so equal pointers mean the same position.
    // This test precedes the number test, which the parent itself would also meet.
    if (c == pcode) {
      error_message("A parameter cannot be linked to itself");
      return false;
    }
    if (tc::code_number(*c) == p) {
      error_message("The parameter is already linked to this relation");
      return false;
    }
    // With number 3 and factor 0.5 the linked code becomes 30.5, and with -0.5 it becomes -30.5.
    // The number it carried before is overwritten.
    add_listhijo(child_text(name, f), parent, *pg.list);
    *c = cw::set_codeword(p, f);
    Save_Constr = true;
    return true;
  });
  fill_tree(pg);
}

// The text of a tree item of the list.
std::string item_text(const constr_list& list, int parent, int child) {
  // Needs a parent within the list and a child that is 0 or within NumH, as selected returns them
  // once parent is not 0.
  const Constr_Type& r = list.rec[static_cast<size_t>(parent - 1)];
  return child ? r.NameHijo[static_cast<size_t>(child - 1)] : r.NamePadre;
}

void constraints_mod(const page_info& pg) {
  int parent = 0, child = 0;
  selected(pg, parent, child);
  if (parent == 0) return;
  const std::string text = item_text(*pg.list, parent, child);
  // The factor in the text is the fallback for an item whose name finds no code, and 1.0 stands
  // when the text holds no number either. A code that is found overrides both.
  float f = 1.0f;
  {
    const auto at = text.find("Factor:");
    if (at != std::string::npos) {
      const std::string rest = text.substr(at + 7);
      char* end = nullptr;
      const double v = std::strtod(rest.c_str(), &end);
      if (end != rest.c_str()) f = static_cast<float>(v);
    }
  }
  float* c = code_of_text(text);
  int p = 0;
  if (c) cw::get_faccode(*c, p, f);
  const auto names = offered(pg);
  // Names are compared padded to 20 characters, so that "A1" does not match inside "A12"; the text
  // is padded to 60 so that the trailing blanks of a short name can be found.
  const std::string before = crystlib::pad(text.substr(0, text.find("Factor:")), 60);
  int first = names.empty() ? 0 : 1;
  for (size_t k = 0; k < names.size(); ++k)
    if (before.find(crystlib::pad(names[k], 20)) != std::string::npos) {
      first = static_cast<int>(k) + 1;
      break;
    }
  choose(names, first, f, true, [&](float g, const std::string&) {
    std::string t = modified_text(text, g, child == 0).substr(0, 50);
    Constr_Type& r = pg.list->rec[static_cast<size_t>(parent - 1)];
    (child ? r.NameHijo[static_cast<size_t>(child - 1)] : r.NamePadre) = t;
    // The number is kept and only the factor changes: 30.5 with a new factor of 2 becomes 32. An
    // item without a code changes its text alone.
    if (c) *c = cw::set_codeword(p, g);
    Save_Constr = true;
    return true;
  });
  fill_tree(pg);
}

void constraints_del(const page_info& pg) {
  int parent = 0, child = 0;
  selected(pg, parent, child);
  if (parent == 0) {
    error_message("Not found the Parent");
    return;
  }
  // The code is looked up before the list entry goes, since the entry's text is what names it. A
  // code of 1.0 unpacks to number 0 and factor 1, so the position no longer carries the shared
  // number.
  if (float* c = code_of_text(item_text(*pg.list, parent, child))) *c = 1.0f;
  if (child) del_listhijo(parent, child, *pg.list);
  else del_listpadre(parent, *pg.list);
  fill_tree(pg);
  Save_Constr = true;
}

void free_lists() {
  // Assigning a new list also puts the stride back to 1000.
  for (constr_list* l : {&ListConstr_GLB, &ListConstr_XL, &ListConstr_PAR, &ListConstr_NVK}) *l = constr_list{};
  done_par.clear();
  cw::del_refinablenames();
}

}  // namespace

void info_constraints() {
  if (!rederive_codes()) return;
  Save_Constr = false;
  // The names serve the lists only: the limit lines keep the names they have.
  const auto kept_names = tp::NAMPAR;
  nm::get_nampar(tc::Maximum_Lcode);
  // The destructor puts NAMPAR back on every way out, early returns included. The copy is declared
  // before the guard and so outlives it.
  struct restore_names {
    const crystlib::farray<std::string, 1>& kept;
    ~restore_names() { tp::NAMPAR = kept; }
  } restore{kept_names};
  if (tc::Maximum_Lcode <= 0) {
    error_message("Nor refinable parameters were found!");
    return;
  }
  cw::nr_glb = cw::nr_xl = cw::nr_par = cw::nr_nvk = 0;
  for (const char* k : {"glb", "xl", "par", "nvk"}) cw::get_refinablenames(k);
  // One slot per parameter number, as get_list_ph needs it; this must come before the lists are
  // built.
  done_par.assign(static_cast<size_t>(tc::Maximum_Lcode), 0);
  // renumber throws when the items would not fit an int. The dialog is not loaded yet, so only the
  // lists need releasing.
  try {
    for (const char* k : {"glb", "xl", "par", "nvk"}) get_list_ph(k);
  } catch (const std::length_error& e) {
    error_message(e.what());
    free_lists();
    return;
  }
  // One phase with propagation vectors is enough to enable their page; otherwise the tab is
  // disabled and its tree left unfilled.
  bool vectors = false;
  for (int p = 1; p <= tp::NPHASE; ++p) vectors = vectors || tp::NVK(p) != 0;
  wdialogload(IDD_DialogConstraints);
  if (!vectors) wdialogtabstate(IDT_CONSTRAINTS, IDD_DialogConstraints_NVK, Disabled);
  const auto all = pages();
  for (const page_info& pg : all)
    if (pg.page != IDD_DialogConstraints_NVK || vectors) fill_tree(pg);
  wdialogselect(IDD_DialogConstraints);
  wdialogshow(CurrentPos, CurrentPos, IDOK, SemiModeless);
  // Asked again for each button, because the user may have changed tabs since the last one. An
  // unknown page falls back to the first entry, the global codes.
  auto current = [&]() -> const page_info& {
    int page = 0;
    wdialogselect(IDD_DialogConstraints);
    wdialoggettab(IDT_CONSTRAINTS, page);
    for (const page_info& pg : all)
      if (pg.page == page) return pg;
    return all.front();
  };
  run_loop(IDD_DialogConstraints, [&](int id) {
    switch (id) {
      case IDHELP: help_page("dialog_constraints.htm"); return false;
      case IDB_NewCon: constraints_new(current()); return false;
      case IDB_AddCon: constraints_add(current()); return false;
      case IDB_DelCon: constraints_del(current()); return false;
      case IDB_ModifyCon: constraints_mod(current()); return false;
      case IDOK:
        // The edits have already changed codes in place, so they are renumbered here, and only
        // when something was edited.
        if (Save_Constr) rederive_codes();
        return true;
      case IDCANCEL: return true;
      default: return false;
    }
  });
  wdialogselect(IDD_DialogConstraints);
  wdialogunload(IDD_DialogConstraints);
  // Comes after the dialog is unloaded, since its handlers work on these lists.
  free_lists();
}

}  // namespace scrivel::scrivel_constraints
