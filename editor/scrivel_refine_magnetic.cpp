// The atom dialogs of magnetic and modulated phases. One engine serves the
// four: an atom grid (a row per atom) and lower grids whose rows belong to
// atoms by their kind (magnetic components, betas, form factors) or by
// their displacement waves. Every lower row knows its atom and what it
// holds, so a kind or wave-count change inserts or removes that atom's rows
// at its place; a new row shows the atom's values as the dialog opened.
#include "editor/scrivel_refine_magnetic.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <functional>
#include <initializer_list>
#include <map>

#include "crystlib/ftext.h"
#include "editor/rc/scrivel_rc_magnetic.h"
#include "editor/rc/scrivel_rc_refine.h"
#include "editor/scrivel_codewords.h"
#include "editor/scrivel_dialog_aids.h"
#include "editor/scrivel_refine.h"
#include "editor/scrivel_refine_cells.h"
#include "engine/afpd_par.h"
#include "platform/kit/forms.h"
#include "platform/winteracter/winteracter.h"

namespace scrivel::scrivel_refinement {

namespace tp = engine::tessival_params;
namespace cw = scrivel::scrivel_codewords;
namespace da = scrivel::dialog_aids;
using namespace winteracter;
using namespace scrivel::rc;

// ---- Restraints that name the atoms of a phase ----
namespace {

template <class F>
void restraint_atoms(int j, F f) {
  for (int k = 1; k <= std::min(tp::NDIC(j), tp::NCONST); ++k)
    for (int e = 1; e <= 2; ++e) f(tp::P_dis(e, j, k), tp::CATOD(e, j, k), "distance", k);
  for (int k = 1; k <= std::min(tp::NANGC(j), tp::NCONST); ++k)
    for (int e = 1; e <= 3; ++e) f(tp::P_ang(e, j, k), tp::CATOA(e, j, k), "angle", k);
}

}  // namespace

std::string dropped_restraint_atom(int j, int offset, int count) {
  std::string dropped;
  restraint_atoms(j, [&](int at, const std::string& label, const char* kind, int k) {
    if (dropped.empty() && at > offset + count)
      dropped = "The " + std::string(kind) + " restraint " + std::to_string(k) + " names the atom " +
                crystlib::rtrim(label) + ": the phase would no longer have it";
  });
  return dropped;
}

void relabel_restraint_atoms(int j) {
  restraint_atoms(j, [](int at, std::string& label, const char*, int) {
    if (at >= 1 && at <= tp::NATS) label = tp::ATEXT(at);
  });
}

namespace {

const char* const undefined_cells = "Some Cells are undefined";
const char* const fmt = "(f10.5)";

// What a lower-grid row holds.
enum role : int { r_magnetic = 1, r_betas, r_form, r_basis, r_betas3, r_moment, r_wave = 100 };

// A value column with its box to the right, and the model slot behind it.
struct pair_slot {
  int col, slot;
};

std::vector<pair_slot> pairs_from(int first_col, int first_slot, int count) {
  std::vector<pair_slot> p;
  for (int k = 0; k < count; ++k) p.push_back({first_col + 2 * k, first_slot + k});
  return p;
}

std::vector<pair_slot> role_pairs(int role) {
  switch (role) {
    case r_magnetic: return pairs_from(1, 6, 7);
    case r_betas: return pairs_from(1, 13, 6);
    case r_form: return pairs_from(1, 19, 14);
    case r_betas3: return pairs_from(1, 13, 3);
    case r_moment: return pairs_from(1, 6, 5);
    case r_basis: {
      std::vector<pair_slot> p = pairs_from(1, 6, 6);
      for (const pair_slot& q : pairs_from(13, 13, 3)) p.push_back(q);
      p.push_back({19, 12});
      return p;
    }
    default: return pairs_from(1, 11 + 7 * (role - r_wave) + 1, 7);  // wave k: slots 11 + 7k + 1 on
  }
}

std::string right_label(int i) {
  char b[24];
  std::snprintf(b, sizeof b, "Atom #%3d", i);
  return b;
}
std::string left_label(int i) { return "Atom #" + std::to_string(i); }

// One atom's values as the dialog opened (zeros for an atom added here).
struct atom_values {
  std::array<float, tp::NAT_P + 1> v{}, c{};
  std::array<int, max_waves + 1> dep{}, dvek{};
};

struct lower_grid {
  int grid = 0;
  bool right_labels = false;
  // The rows of an atom by its kind option and its wave count.
  std::function<std::vector<int>(int option, int waves)> roles;
  // Columns and headers by the roles the grid holds now (null: as loaded).
  std::function<void(const std::vector<int>& roles)> shape;
  bool in_use = true;  // false: the layout keeps the grid disabled
  struct owner {
    int atom, role;
    bool operator==(const owner& o) const { return atom == o.atom && role == o.role; }
  };
  std::vector<owner> owners;  // the atom and role of each row now
  bool enabled = false;
};

struct atom_dialog {
  int id = 0, phase = 0, offset = 0, nat0 = 0;
  int atom_grid = 0, mag_col = 0, pair_col = 0, kind_col = 0, extra_col = 0;
  enum extra_kind { none, species, waves } extra = none;
  std::vector<atom_values> model;
  std::vector<lower_grid> lowers;

  const atom_values& values(int r) const {
    static const atom_values zero{};
    return r >= 1 && r <= nat0 ? model[static_cast<size_t>(r - 1)] : zero;
  }
  int count_field() const {
    int n = 0;
    wdialoggetinteger(ID_NAT, n);
    return std::clamp(n, 0, 500);
  }
  int option(int r) const {
    if (!kind_col) return 0;
    int o = 0;
    wgridgetcelloption(atom_grid, kind_col, r, o);
    return o;
  }
  int wave_count(int r) const {
    if (extra != waves) return 0;
    infoerror(1);
    int k = 0;
    wgridgetcellinteger(atom_grid, extra_col, r, k);
    if (infoerror(1) != ErrNone) return 0;
    return std::clamp(k, 0, max_waves);
  }

  // The rows of a grid: every row copied from the row that held the same
  // atom and role, or filled from the atom's values; the columns a row's
  // role does not use are read-only.
  void reshape(lower_grid& g, int n) {
    std::vector<lower_grid::owner> owners;
    std::vector<int> roles_now;
    for (int r = 1; r <= n; ++r)
      for (int role : g.roles(option(r), wave_count(r))) {
        owners.push_back({r, role});
        if (std::find(roles_now.begin(), roles_now.end(), role) == roles_now.end()) roles_now.push_back(role);
      }
    if (!g.in_use || owners.empty()) {
      // Disabled; the rows stay as they are for the atoms that come back.
      g.enabled = false;
      wdialogfieldstate(g.grid, Disabled);
      return;
    }
    if (owners == g.owners && g.enabled) return;
    platform::kit::form* f = platform::kit::find_form(id);
    platform::kit::grid_model& model_grid = *f->field(g.grid)->grid;
    const std::vector<platform::kit::grid_cell> old_cells = model_grid.cells;
    const int old_cols = model_grid.ncols();
    const std::vector<lower_grid::owner> old_owners = g.owners;
    wdialogfieldstate(g.grid, Enabled);
    g.enabled = true;
    if (g.shape) g.shape(roles_now);
    wgridrows(g.grid, static_cast<int>(owners.size()));
    const int cols = winfogrid(g.grid, GridColumns);
    const cw::code_census census;
    for (size_t i = 0; i < owners.size(); ++i) {
      const int row = static_cast<int>(i) + 1;
      const lower_grid::owner& o = owners[i];
      const auto old = std::find(old_owners.begin(), old_owners.end(), o);
      if (old != old_owners.end()) {
        const size_t from = static_cast<size_t>(old - old_owners.begin());
        for (int c = 1; c <= cols; ++c)
          *model_grid.cell(c, row) = c <= old_cols ? old_cells[from * static_cast<size_t>(old_cols) + static_cast<size_t>(c - 1)]
                                                   : platform::kit::grid_cell{};
      } else {
        for (int c = 1; c <= cols; ++c) wgridclearcell(g.grid, c, row);
        const atom_values& a = values(o.atom);
        for (const pair_slot& p : role_pairs(o.role))
          if (p.col + 1 <= cols)
            cw::wgridputcellcodeword(g.grid, p.col, row, a.v[static_cast<size_t>(p.slot)],
                                     census.kind(a.c[static_cast<size_t>(p.slot)]), fmt);
        if (o.role > r_wave && cols >= 16) {
          wgridputcellinteger(g.grid, 15, row, a.dep[static_cast<size_t>(o.role - r_wave)]);
          wgridputcellinteger(g.grid, 16, row, a.dvek[static_cast<size_t>(o.role - r_wave)]);
        }
      }
      std::vector<bool> used(static_cast<size_t>(cols) + 1, false);
      for (const pair_slot& p : role_pairs(o.role))
        for (int c : {p.col, p.col + 1})
          if (c <= cols) used[static_cast<size_t>(c)] = true;
      if (o.role > r_wave)
        for (int c : {15, 16})
          if (c <= cols) used[static_cast<size_t>(c)] = true;
      for (int c = 1; c <= cols; ++c) wgridstatecell(g.grid, c, row, used[static_cast<size_t>(c)] ? Enabled : ReadOnly);
      wgridlabelrow(g.grid, row, g.right_labels ? right_label(o.atom) : left_label(o.atom));
    }
    g.owners = owners;
  }
  void reshape_all(int n) {
    for (lower_grid& g : lowers) reshape(g, n);
  }

  void fill_atoms() {
    wgridrows(atom_grid, nat0);
    std::vector<cell_ref> cells;
    for (int r = 1; r <= nat0; ++r) {
      const int a = offset + r;
      wgridlabelrow(atom_grid, r, right_label(r));
      wgridputcellstring(atom_grid, 1, r, crystlib::rtrim(tp::ATEXT(a)));
      wgridputcellstring(atom_grid, 2, r, crystlib::rtrim(tp::NTYP(a)));
      if (mag_col) {
        wgridputcellinteger(atom_grid, mag_col, r, tp::IMAGR(a));
        wgridputcellinteger(atom_grid, mag_col + 1, r, tp::IKV(a));
      }
      for (int s = 1; s <= 5; ++s) cells.push_back({atom_grid, pair_col + 2 * (s - 1), r, &tp::XL(a, s), &tp::A(a, s), fmt});
      // Kinds 0 to 5 have an option; another kind shows none and is kept.
      if (kind_col && tp::N_T(a) >= 0 && tp::N_T(a) <= 5) wgridputcelloption(atom_grid, kind_col, r, tp::N_T(a) + 1);
      if (extra == species) wgridputcellinteger(atom_grid, extra_col, r, tp::sp_species(a));
      if (extra == waves) wgridputcellinteger(atom_grid, extra_col, r, tp::nk(a));
    }
    fill_cells(cells);
  }

  // The value cells of the buttons: columns of the atom grid, rows 1 to n;
  // the value columns of a lower grid's rows of the roles given (all: 0).
  std::vector<cell_ref> atom_cells(std::initializer_list<int> cols, int n) const {
    std::vector<cell_ref> c;
    for (int r = 1; r <= std::min(n, winfogrid(atom_grid, GridRows)); ++r)
      for (int col : cols) c.push_back({atom_grid, col, r, nullptr, &cw::codecol, fmt});
    return c;
  }
  std::vector<cell_ref> lower_cells(const lower_grid& g, std::initializer_list<int> only = {}) const {
    std::vector<cell_ref> c;
    if (!g.enabled) return c;
    for (size_t i = 0; i < g.owners.size(); ++i) {
      const int role = g.owners[i].role;
      if (only.size() && std::find(only.begin(), only.end(), role) == only.end()) continue;
      for (const pair_slot& p : role_pairs(role)) c.push_back({g.grid, p.col, static_cast<int>(i) + 1, nullptr, &cw::codecol, fmt});
    }
    return c;
  }

  // The count field changed: the atom grid takes n rows (new ones empty),
  // the lower grids follow.
  void count_changed() {
    const int n = count_field();
    if (n == 0) {
      wdialogfieldstate(atom_grid, Disabled);
      for (lower_grid& g : lowers) {
        wdialogfieldstate(g.grid, Disabled);
        g.enabled = false;
      }
      return;
    }
    const int old = winfogrid(atom_grid, GridRows);
    wdialogfieldstate(atom_grid, Enabled);
    wgridrows(atom_grid, n);
    for (int r = old + 1; r <= n; ++r) {
      for (int c = 1; c <= winfogrid(atom_grid, GridColumns); ++c) wgridclearcell(atom_grid, c, r);
      wgridlabelrow(atom_grid, r, right_label(r));
    }
    for (lower_grid& g : lowers) g.enabled = g.enabled && g.in_use;
    reshape_all(n);
  }

  // What OK stores for one atom.
  struct read_atom {
    std::string label, typ;
    int mag = 0, vek = 0, option = 0, extra = 0;
    std::map<int, std::pair<float, float>> slots;  // slot: value, code
    std::map<int, std::pair<int, int>> waves;      // wave: Dep, Dvek
  };

  // Every cell read before anything is stored; false (with the message
  // shown) when one holds no number or a count is out of its range.
  bool read_all(int n, std::vector<read_atom>& got) {
    got.assign(static_cast<size_t>(n), read_atom{});
    reshape_all(n);
    bool ok = true;
    auto real_pair = [&](int grid, int col, int row, int atom, int slot, read_atom& ra) {
      double v = 0;
      wgridgetcellreal(grid, col, row, v);
      if (infoerror(1) != ErrNone) ok = false;
      float code = values(atom).c[static_cast<size_t>(slot)];
      cw::wgridgetcellcodeword(grid, col + 1, row, code);
      ra.slots[slot] = {static_cast<float>(v), code};
    };
    infoerror(1);
    for (int r = 1; r <= n; ++r) {
      read_atom& ra = got[static_cast<size_t>(r - 1)];
      wgridgetcellstring(atom_grid, 1, r, ra.label);
      wgridgetcellstring(atom_grid, 2, r, ra.typ);
      ra.label = crystlib::cut_letters(crystlib::trim(ra.label), 4);
      ra.typ = crystlib::cut_letters(crystlib::trim(ra.typ), 4);
      if (mag_col) {
        wgridgetcellinteger(atom_grid, mag_col, r, ra.mag);
        if (infoerror(1) != ErrNone) ok = false;
        wgridgetcellinteger(atom_grid, mag_col + 1, r, ra.vek);
        if (infoerror(1) != ErrNone) ok = false;
      }
      for (int s = 1; s <= 5; ++s) real_pair(atom_grid, pair_col + 2 * (s - 1), r, r, s, ra);
      ra.option = option(r);
      if (extra != none) {
        wgridgetcellinteger(atom_grid, extra_col, r, ra.extra);
        if (infoerror(1) != ErrNone) ok = false;
      }
      if (extra == waves && (ra.extra < 0 || ra.extra > max_waves)) {
        da::error_message("Atom " + std::to_string(r) + " has " + std::to_string(ra.extra) +
                          " displacement waves: an atom holds 0 to " + std::to_string(max_waves));
        return false;
      }
    }
    for (lower_grid& g : lowers) {
      if (!g.enabled) continue;
      for (size_t i = 0; i < g.owners.size(); ++i) {
        const int row = static_cast<int>(i) + 1;
        const lower_grid::owner& o = g.owners[i];
        read_atom& ra = got[static_cast<size_t>(o.atom - 1)];
        for (const pair_slot& p : role_pairs(o.role)) real_pair(g.grid, p.col, row, o.atom, p.slot, ra);
        if (o.role > r_wave) {
          int dep = 0, dvek = 0;
          wgridgetcellinteger(g.grid, 15, row, dep);
          if (infoerror(1) != ErrNone) ok = false;
          wgridgetcellinteger(g.grid, 16, row, dvek);
          if (infoerror(1) != ErrNone) ok = false;
          if (dep < 0 || dep > 100 || dvek < 0 || dvek > 100) {
            da::error_message("Dep and Dvek of atom " + std::to_string(o.atom) + " lie between 0 and 100");
            return false;
          }
          ra.waves[o.role - r_wave] = {dep, dvek};
        }
      }
    }
    if (!ok) da::error_message(undefined_cells);
    return ok;
  }

  bool store(int n, const std::vector<read_atom>& got) {
    int others = 0;
    for (int k = 1; k <= tp::NPHASE; ++k)
      if (k != phase) others += tp::NATOM(k);
    if (others + n > tp::NATS) {
      da::error_message("The atoms of all phases would be " + std::to_string(others + n) + ": at most " +
                        std::to_string(tp::NATS));
      return false;
    }
    const std::string dropped = dropped_restraint_atom(phase, offset, n);
    if (!dropped.empty()) {
      da::error_message(dropped);
      return false;
    }
    if (!tp::set_atom_count(phase, n)) {
      da::error_message("The atoms of all phases would be more than " + std::to_string(tp::NATS));
      return false;
    }
    for (int r = 1; r <= n; ++r) {
      const read_atom& g = got[static_cast<size_t>(r - 1)];
      const int a = offset + r;
      tp::ATEXT(a) = g.label;
      tp::NTYP(a) = g.typ;
      if (mag_col) tp::IMAGR(a) = g.mag, tp::IKV(a) = g.vek;
      for (const auto& [slot, vc] : g.slots) tp::XL(a, slot) = vc.first, tp::A(a, slot) = vc.second;
      // A kind no option shows stays as it was unless the user picks one.
      if (kind_col && (g.option != 0 || r > nat0)) tp::N_T(a) = std::max(g.option - 1, 0);
      // The reader keeps the species in both; a form-factor record number
      // held in the second stays unless the species is changed.
      if (extra == species && (r > nat0 || g.extra != tp::sp_species(a))) tp::sp_species(a) = g.extra, tp::sp_pointers(a) = g.extra;
      if (extra == waves) tp::nk(a) = g.extra;
      for (const auto& [k, dd] : g.waves) tp::IDEPR(a, k) = dd.first, tp::IDKV(a, k) = dd.second;
    }
    relabel_restraint_atoms(phase);
    return true;
  }

  // Opens the dialog on the phase: the model's values kept, the count field,
  // the title and the atom grid; the caller shapes and fills the rest. A
  // phase of more atoms than the grids hold is refused (false): OK would
  // drop the atoms beyond them.
  bool open(int dialog, int j) {
    id = dialog, phase = j;
    if (tp::NATOM(j) > 500) {
      da::error_message("Phase " + std::to_string(j) + " has " + std::to_string(tp::NATOM(j)) +
                        " atoms: this dialog shows at most 500");
      return false;
    }
    for (int k = 1; k < j; ++k) offset += tp::NATOM(k);
    nat0 = std::clamp(tp::NATOM(j), 0, 500);
    for (int r = 1; r <= nat0; ++r) {
      atom_values v;
      const int a = offset + r;
      for (int s = 1; s <= tp::NAT_P; ++s) v.v[static_cast<size_t>(s)] = tp::XL(a, s), v.c[static_cast<size_t>(s)] = tp::A(a, s);
      for (int k = 1; k <= max_waves; ++k) v.dep[static_cast<size_t>(k)] = tp::IDEPR(a, k), v.dvek[static_cast<size_t>(k)] = tp::IDKV(a, k);
      model.push_back(v);
    }
    wdialogload(dialog);
    wdialogcolour(ID_NAT, -1, rgb(255, 255, 0));
    wdialograngeinteger(ID_NAT, 0, 500);
    char title[40];
    std::snprintf(title, sizeof title, "Atoms Information: Phase %4d", j);
    wdialogtitle(title);
    wdialogputinteger(ID_NAT, nat0);
    return true;
  }
  // After the layout: the grids filled, or all disabled without atoms.
  void fill() {
    if (nat0 == 0) {
      wdialogfieldstate(atom_grid, Disabled);
      for (lower_grid& g : lowers) wdialogfieldstate(g.grid, Disabled);
      return;
    }
    fill_atoms();
    reshape_all(nat0);
  }

  void run(const std::string& help, const std::function<void(int button, int n)>& buttons) {
    dialog_loop d;
    d.id = id;
    d.help_page = help;
    d.format_of = [](const win_message&) { return std::string(fmt); };
    d.on_change = [this](const win_message& m) {
      if (m.value2 == ID_NAT) {
        count_changed();
        return;
      }
      // A kind chosen or a wave count typed in the atom grid: the lower
      // grids follow when the atom grid is entered or left.
      if (m.value2 == atom_grid || m.value1 == atom_grid) reshape_all(count_field());
    };
    d.on_button = [this, buttons](int b) { buttons(b, count_field()); };
    d.on_ok = [this] {
      // A count the field cannot hold would read as 0 and drop every atom.
      int n = 0;
      if (!read_count(ID_NAT, 500, n)) {
        da::error_message("The number of atoms is 0 to 500");
        return false;
      }
      std::vector<read_atom> got;
      return read_all(n, got) && store(n, got);
    };
    run_dialog(d);
  }
};

// The headers of the value columns of a grid.
void heads(int grid, const std::vector<std::string>& h) {
  for (size_t k = 0; k < h.size(); ++k) wgridlabelcolumn(grid, 2 * static_cast<int>(k) + 1, h[k]);
}
std::vector<int> pair_kinds(int pairs) {
  std::vector<int> k;
  for (int c = 0; c < pairs; ++c) k.push_back(GridReal), k.push_back(GridCheckBox);
  return k;
}
// The betas' grid of 14 columns: six headed values, a blank read-only pair.
void betas_shape(int grid) {
  if (winfogrid(grid, GridColumns) != 14) wgridcolumns(grid, 14, pair_kinds(7));
  heads(grid, {"B11", "B22", "B33", "B12", "B13", "B23", " "});
  wgridstate(grid, 13, ReadOnly);
  wgridstate(grid, 14, ReadOnly);
}

const std::vector<std::string> spherical = {"Re[m]", "Re[Phi]", "Re[Thet]", "Im[m]", "Im[Phi]", "Im[Thet]"};
const std::vector<std::string> cartesian = {"Re[x]", "Re[y]", "Re[z]", "Im[x]", "Im[y]", "Im[z]"};

}  // namespace

// ---- |Jbt| 1: Fourier components or basis functions ----
void subdialog_atomref2(int j) {
  atom_dialog ad;
  ad.atom_grid = IDG_Atoms2, ad.mag_col = 3, ad.pair_col = 5;
  const bool basis = tp::ISYM(j) == -2;
  if (!ad.open(IDD_Atoms2, j)) return;
  lower_grid mag;
  mag.grid = IDG_Moments2, mag.right_labels = true, mag.in_use = !basis;
  mag.roles = [](int, int) { return std::vector<int>{r_magnetic}; };
  lower_grid other;
  other.grid = IDG_Others2, other.right_labels = true;
  other.roles = [basis](int, int) { return std::vector<int>{basis ? r_basis : r_betas3}; };
  if (tp::JBT(j) == -1) heads(IDG_Moments2, {"Re[M]", "Re[Phi]", "Re[Thet]", "Im[M]", "Im[Phi]", "Im[The]"});
  if (basis) {
    wdialogfieldstate(IDG_Moments2, Disabled);
    wdialogputstring(IDL_Others2, "Basis Functions Coefficients");
    wdialogputstring(IDL_Moments2, " ");
  } else {
    heads(IDG_Others2, {"B11", "B22", "B33", " ", " ", " ", " ", " ", " ", " "});
    for (int c = 7; c <= 20; ++c) wgridstate(IDG_Others2, c, ReadOnly);
  }
  ad.lowers = {mag, other};
  ad.fill();
  ad.run("dialog_refphaatm2.htm", [&ad](int b, int n) {
    if (b == IDB_RefinePos) mark_cells(ad.atom_cells({5, 7, 9}, n), "refin");
    if (b == IDB_RefineBiso) mark_cells(ad.atom_cells({11}, n), "refin");
    if (b == IDB_FixAll) {
      mark_cells(ad.atom_cells({5, 7, 9, 11, 13}, n), "fixed");
      for (const lower_grid& g : ad.lowers) mark_cells(ad.lower_cells(g), "fixed");
    }
  });
}

// ---- |Jbt| 5: moment, phase and cone ----
void subdialog_atomref4(int j) {
  atom_dialog ad;
  ad.atom_grid = IDG_Atoms4, ad.pair_col = 3;
  if (!ad.open(IDD_Atoms4, j)) return;
  lower_grid mom;
  mom.grid = IDG_Moments4, mom.right_labels = true;
  mom.roles = [](int, int) { return std::vector<int>{r_moment}; };
  ad.lowers = {mom};
  ad.fill();
  ad.run("dialog_refphaatm4.htm", [&ad](int b, int n) {
    if (b == IDB_RefinePos) mark_cells(ad.atom_cells({3, 5, 7}, n), "refin");
    if (b == IDB_RefineBiso) mark_cells(ad.atom_cells({9}, n), "refin");
    if (b == IDB_FixAll) {
      mark_cells(ad.atom_cells({3, 5, 7, 9, 11}, n), "fixed");
      mark_cells(ad.lower_cells(ad.lowers[0]), "fixed");
    }
  });
}

namespace {

// Options of the kind column: "Isotropic" 1 ... "Biso -> BAniso" 6 (kind = option - 1).
bool magnetic_kind(int option) { return option == 2 || option == 4; }
bool betas_kind(int option) { return option == 3 || option == 4; }

// The buttons of the dialogs with a kind per atom: positions and B of the
// atom grid, the betas' grid (the second lower grid), and Fix All over all.
void kind_buttons(const atom_dialog& ad, int b, int n) {
  if (b == IDB_RefinePos) mark_cells(ad.atom_cells({5, 7, 9}, n), "refin");
  if (b == IDB_RefineBiso) mark_cells(ad.atom_cells({11}, n), "refin");
  if (b == IDB_RefineBaniso) mark_cells(ad.lower_cells(ad.lowers[1]), "refin");
  if (b == IDB_FixAll) {
    mark_cells(ad.atom_cells({5, 7, 9, 11, 13}, n), "fixed");
    for (const lower_grid& g : ad.lowers) mark_cells(ad.lower_cells(g), "fixed");
  }
}

void magnetic_heads(int grid, int jbt, int isy) {
  if (jbt > 0) heads(grid, cartesian);
  else if (isy == -2 && std::abs(jbt) == 10) heads(grid, {"C1", "C2", "C3", "C4", "C5", "C6"});
  else heads(grid, spherical);
}

}  // namespace

// ---- |Jbt| 10: magnetic, anisotropic and form-factor terms ----
void subdialog_atomref5(int j) {
  atom_dialog ad;
  ad.atom_grid = IDG_Atoms5, ad.mag_col = 3, ad.pair_col = 5, ad.kind_col = 15, ad.extra_col = 16;
  ad.extra = atom_dialog::species;
  if (!ad.open(IDD_Atoms5, j)) return;
  magnetic_heads(IDG_Moments5, tp::JBT(j), tp::ISYM(j));
  lower_grid mag;
  mag.grid = IDG_Moments5;
  mag.roles = [](int o, int) { return magnetic_kind(o) ? std::vector<int>{r_magnetic} : std::vector<int>{}; };
  lower_grid low;
  low.grid = IDG_Lower5;
  low.roles = [](int o, int) {
    return betas_kind(o) ? std::vector<int>{r_betas} : o == 5 ? std::vector<int>{r_form} : std::vector<int>{};
  };
  low.shape = [](const std::vector<int>& roles) {
    const bool ff = std::find(roles.begin(), roles.end(), r_form) != roles.end();
    const bool an = std::find(roles.begin(), roles.end(), r_betas) != roles.end();
    if (!ff) {
      betas_shape(IDG_Lower5);
      return;
    }
    if (winfogrid(IDG_Lower5, GridColumns) != 28) wgridcolumns(IDG_Lower5, 28, pair_kinds(14));
    std::vector<std::string> h;
    for (int k = 1; k <= 14; ++k) h.push_back("F" + std::to_string(k));
    if (an) {
      const char* b[6] = {"B11/F1", "B22/F2", "B33/F3", "B12/F4", "B13/F5", "B23/F6"};
      for (int k = 0; k < 6; ++k) h[static_cast<size_t>(k)] = b[k];
    }
    heads(IDG_Lower5, h);
  };
  ad.lowers = {mag, low};
  ad.fill();
  ad.run("dialog_refphaatm5.htm", [&ad](int b, int n) { kind_buttons(ad, b, n); });
}

// ---- |Jbt| 15: magnetic, anisotropic and displacement-wave terms ----
void subdialog_atomref6(int j) {
  atom_dialog ad;
  ad.atom_grid = IDG_Atoms6, ad.mag_col = 3, ad.pair_col = 5, ad.kind_col = 15, ad.extra_col = 16;
  ad.extra = atom_dialog::waves;
  if (!ad.open(IDD_Atoms6, j)) return;
  heads(IDG_Moments6, tp::JBT(j) > 0 ? cartesian : spherical);
  lower_grid mag;
  mag.grid = IDG_Moments6;
  mag.roles = [](int o, int) { return magnetic_kind(o) ? std::vector<int>{r_magnetic} : std::vector<int>{}; };
  lower_grid ani;
  ani.grid = IDG_Aniso6;
  ani.roles = [](int o, int) { return betas_kind(o) ? std::vector<int>{r_betas} : std::vector<int>{}; };
  ani.shape = [](const std::vector<int>&) { betas_shape(IDG_Aniso6); };
  lower_grid wav;
  wav.grid = IDG_Waves6, wav.right_labels = true;
  wav.roles = [](int, int w) {
    std::vector<int> r;
    for (int k = 1; k <= w; ++k) r.push_back(r_wave + k);
    return r;
  };
  ad.lowers = {mag, ani, wav};
  ad.fill();
  ad.run("dialog_refphaatm6.htm", [&ad](int b, int n) { kind_buttons(ad, b, n); });
}

const std::vector<std::string>& magnetic_help_pages() {
  static const std::vector<std::string> pages = {"dialog_refphapropvec.htm", "dialog_refphaatm2.htm",
                                                 "dialog_refphaatm4.htm", "dialog_refphaatm5.htm",
                                                 "dialog_refphaatm6.htm"};
  return pages;
}

}  // namespace scrivel::scrivel_refinement
