// The atoms of a rigid-body phase (|Jbt| 4, dialog 167): the free atoms,
// the rigid blocks (name, number of atoms, origin and angles of the first
// atom) and the internal coordinates of the block atoms, in the normal or
// the Z-matrix presentation. The atoms are grouped as the control-file
// reader groups them, and OK writes an order that reads back into the same
// groups: the free atoms, then each block's atoms.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "crystlib/ftext.h"
#include "editor/rc/scrivel_rc_refine.h"
#include "editor/scrivel_codewords.h"
#include "editor/scrivel_dialog_aids.h"
#include "editor/scrivel_refine.h"
#include "editor/scrivel_refine_cells.h"
#include "engine/afpd_par.h"
#include "engine/afpd_par_reorder.h"
#include "engine/zv_pcr.h"
#include "platform/winteracter/winteracter.h"

namespace scrivel::scrivel_refinement {

namespace tp = engine::tessival_params;
namespace cw = scrivel::scrivel_codewords;
namespace rp = engine::read_pcr_mod;
using namespace winteracter;
using namespace scrivel::rc;

namespace {

const char* const atom_format = "(f10.5)";
const char* const free_undefined = "Some Cells are undefined in free atoms area";
const char* const block_undefined = "Some Cells are undefined in ridig blocks area";

// The block parameters in the order of grid 1407's pairs: X0, Y0, Z0,
// THETA, PHI, CHI.
constexpr int block_slots[6] = {12, 13, 14, 7, 8, 15};
// The internal coordinates and B, Occ of grid 1408's pairs.
constexpr int internal_slots[5] = {9, 10, 11, 4, 5};

// The name of the block a first atom's label opens: the characters before
// its number (which starts in the second or the third character).
std::string block_name(const std::string& label) {
  const std::string l = crystlib::rtrim(label);
  const bool second = l.size() >= 2 && l[1] >= '1' && l[1] <= '9';
  return l.substr(0, second ? 1 : 2);
}

struct block {
  std::string name;
  std::vector<int> atoms;  // atom numbers in the phase, the first atom first
};

// The phase's atoms grouped as the reader groups them: a label numbered 1
// opens a block, a label without a digit 1 to 9 is a free atom, any other
// joins the group the nearest first or free atom before it opened. The
// members of a free atom's group stand with the free atoms, after it.
struct grouping {
  std::vector<int> free;  // atom numbers in the phase
  std::vector<block> blocks;
};
grouping group_atoms(int offset, int nat) {
  grouping g;
  bool in_block = false;
  for (int i = 1; i <= nat; ++i) {
    const std::string label = tp::ATEXT(offset + i);
    if (rp::is_first(label)) {
      g.blocks.push_back({block_name(label), {i}});
      in_block = true;
    } else if (rp::is_free(label) || !in_block) {
      g.free.push_back(i);
      in_block = false;
    } else {
      g.blocks.back().atoms.push_back(i);
    }
  }
  return g;
}

std::string row_label(const char* stem, int n, int width) {
  char b[24];
  std::snprintf(b, sizeof b, "%s%-*d", stem, width, n);
  return crystlib::rtrim(b);
}

int count_field(int field) {
  int n = 0;
  return read_count(field, max_rigid_rows, n) ? n : 0;
}

// One block row as the grid holds it.
struct block_row {
  std::string name;
  int count = 0;
  float v[6] = {}, c[6] = {};
};

// One atom as the rebuild writes it.
struct atom_out {
  int source = 0;  // former atom number in the phase (0: a new atom)
  std::string label, typ;
  bool free = false;
  float v[5] = {}, c[5] = {};   // free atoms: slots 1 to 5; block atoms: 9, 10, 11, 4, 5
  int conn[3] = {};
  bool conn_read = false;
  int block = 0, index = 0;     // block atoms: block row and number in it
};

}  // namespace

void subdialog_atomref3(int j) {
  int offset = 0;
  for (int k = 1; k < j; ++k) offset += tp::NATOM(k);
  const int nat = tp::NATOM(j);
  if (nat > max_rigid_rows) {
    dialog_aids::error_message("The phase has " + std::to_string(nat) + " atoms: the dialog shows at most " +
                               std::to_string(max_rigid_rows));
    return;
  }
  const grouping g = group_atoms(offset, nat);
  const int nfree0 = static_cast<int>(g.free.size()), nblock0 = static_cast<int>(g.blocks.size());
  wdialogload(IDD_Atoms3);
  char title[40];
  std::snprintf(title, sizeof title, "Atoms Information: Phase %4d", j);
  wdialogtitle(title);
  for (int f : {ID_NFree, ID_NBlocks}) {
    wdialogcolour(f, -1, rgb(255, 255, 0));
    wdialograngeinteger(f, 0, max_rigid_rows);
  }
  // Block rows by their counts: the rows of grid 1408 and the block each
  // belongs to.
  std::vector<int> counts;
  for (const block& b : g.blocks) counts.push_back(static_cast<int>(b.atoms.size()));
  auto label_internal = [&] {
    int r = 0;
    for (size_t k = 0; k < counts.size(); ++k)
      for (int a = 0; a < counts[k]; ++a) wgridlabelrow(IDG_Internal, ++r, "#" + std::to_string(k + 1));
    return r;
  };
  auto total = [&] {
    int t = 0;
    for (int c : counts) t += c;
    return t;
  };
  if (nat == 0) {
    for (int f : {IDG_FreeAtoms, IDG_Blocks, IDG_Internal, ID_ZMatrix}) wdialogfieldstate(f, Disabled);
  } else {
    if (nfree0 == 0) {
      wdialogfieldstate(IDG_FreeAtoms, Disabled);
    } else {
      wdialogputinteger(ID_NFree, nfree0);
      wgridrows(IDG_FreeAtoms, nfree0);
      std::vector<cell_ref> cells;
      for (int r = 1; r <= nfree0; ++r) {
        const int a = offset + g.free[static_cast<size_t>(r - 1)];
        char b[24];
        std::snprintf(b, sizeof b, "Atom #%3d", r);
        wgridlabelrow(IDG_FreeAtoms, r, b);
        wgridputcellstring(IDG_FreeAtoms, 1, r, crystlib::rtrim(tp::ATEXT(a)));
        wgridputcellstring(IDG_FreeAtoms, 2, r, crystlib::rtrim(tp::NTYP(a)));
        for (int s = 1; s <= 5; ++s) cells.push_back({IDG_FreeAtoms, 2 * s + 1, r, &tp::XL(a, s), &tp::A(a, s), atom_format});
      }
      fill_cells(cells);
    }
    if (nblock0 == 0) {
      for (int f : {ID_NBlocks, IDG_Blocks, ID_ZMatrix, IDG_Internal}) wdialogfieldstate(f, Disabled);
    } else {
      wdialogputinteger(ID_NBlocks, nblock0);
      wgridrows(IDG_Blocks, nblock0);
      wgridrows(IDG_Internal, total());
      label_internal();
      std::vector<cell_ref> cells;
      int row = 0;
      for (int k = 1; k <= nblock0; ++k) {
        const block& b = g.blocks[static_cast<size_t>(k - 1)];
        const int first = offset + b.atoms.front();
        wgridlabelrow(IDG_Blocks, k, row_label("#", k, 4));
        wgridputcellstring(IDG_Blocks, 1, k, b.name);
        wgridputcellinteger(IDG_Blocks, 2, k, static_cast<int>(b.atoms.size()));
        for (int q = 0; q < 6; ++q)
          cells.push_back({IDG_Blocks, 2 * q + 3, k, &tp::XL(first, block_slots[q]), &tp::A(first, block_slots[q]), atom_format});
        for (int i : b.atoms) {
          const int a = offset + i;
          ++row;
          wgridputcellstring(IDG_Internal, 1, row, crystlib::rtrim(tp::NTYP(a)));
          for (int q = 0; q < 5; ++q)
            cells.push_back({IDG_Internal, 2 * q + 2, row, &tp::XL(a, internal_slots[q]), &tp::A(a, internal_slots[q]), atom_format});
        }
      }
      fill_cells(cells);
    }
  }
  auto zmatrix = [] {
    wdialogselect(IDD_Atoms3);
    return dialog_aids::checked(ID_ZMatrix);
  };
  // The rows of grid 1408 that hold a block's first atom: their
  // connectivity cells are not the atom's (its slots 6 to 8 hold the kind
  // of the block and two angles).
  auto first_rows = [&] {
    std::vector<int> rows;
    int r = 1;
    for (int c : counts) {
      if (c > 0) rows.push_back(r);
      r += c;
    }
    return rows;
  };
  // The connectivity of the members, from the model where a row still
  // shows the atom it showed at opening.
  auto fill_connectivity = [&] {
    const std::vector<int> firsts = first_rows();
    const int rows = winfogrid(IDG_Internal, GridRows);
    for (int r = 1; r <= rows; ++r) {
      const bool head = std::find(firsts.begin(), firsts.end(), r) != firsts.end();
      for (int c = 8; c <= 10; ++c) {
        wgridstatecell(IDG_Internal, c, r, head ? ReadOnly : Enabled);
        if (head) wgridclearcell(IDG_Internal, c, r);
      }
    }
    int row = 0;
    for (size_t k = 0; k < g.blocks.size() && k < counts.size(); ++k) {
      const block& b = g.blocks[k];
      for (int q = 0; q < counts[k]; ++q) {
        ++row;
        if (q == 0 || q >= static_cast<int>(b.atoms.size()) || row > rows) continue;
        const int a = offset + b.atoms[static_cast<size_t>(q)];
        // A number no integer holds (read from a file) shows an empty cell.
        for (int c = 0; c < 3; ++c) {
          const double x = std::round(tp::XL(a, 6 + c));
          if (std::fabs(x) < 2147483648.0) wgridputcellinteger(IDG_Internal, 8 + c, row, static_cast<int>(x));
          else wgridclearcell(IDG_Internal, 8 + c, row);
        }
      }
    }
  };
  // B and Occ of the atoms, from the model where a row still shows the atom
  // it showed at opening: the Z-matrix presentation's integer columns took
  // their cells.
  auto fill_b_occ = [&] {
    std::vector<cell_ref> cells;
    const int rows = winfogrid(IDG_Internal, GridRows);
    int row = 0;
    for (size_t k = 0; k < g.blocks.size() && k < counts.size(); ++k) {
      const block& b = g.blocks[k];
      for (int q = 0; q < counts[k]; ++q) {
        ++row;
        if (q >= static_cast<int>(b.atoms.size()) || row > rows) continue;
        const int a = offset + b.atoms[static_cast<size_t>(q)];
        for (int s : {4, 5})
          cells.push_back({IDG_Internal, 2 * s, row, &tp::XL(a, s), &tp::A(a, s), atom_format});
      }
    }
    fill_cells(cells);
  };
  auto present = [&](bool z) {
    const int cols = winfogrid(IDG_Internal, GridColumns);
    if (z && cols != 10) {
      wgridcolumns(IDG_Internal, 10,
                   {GridString, GridReal, GridCheckBox, GridReal, GridCheckBox, GridReal, GridCheckBox, GridInteger,
                    GridInteger, GridInteger});
      const char* heads[6] = {"Distance", "Angle", "Torsion", "N1", "N2", "N3"};
      const int at[6] = {2, 4, 6, 8, 9, 10};
      for (int k = 0; k < 6; ++k) wgridlabelcolumn(IDG_Internal, at[k], heads[k]);
    } else if (!z && cols != 11) {
      wgridcolumns(IDG_Internal, 11,
                   {GridString, GridReal, GridCheckBox, GridReal, GridCheckBox, GridReal, GridCheckBox, GridReal,
                    GridCheckBox, GridReal, GridCheckBox});
      const char* heads[5] = {"R", "Theta", "Phi", "B", "Occ"};
      for (int k = 0; k < 5; ++k) wgridlabelcolumn(IDG_Internal, 2 * k + 2, heads[k]);
      for (int r = 1; r <= winfogrid(IDG_Internal, GridRows); ++r)
        for (int c = 8; c <= 11; ++c) wgridstatecell(IDG_Internal, c, r, Enabled);
      if (cols == 10) fill_b_occ();
    }
    if (z) fill_connectivity();
  };
  // Recount: the counts of the block rows shown (a cell that does not read
  // counts 0); the rows of grid 1408 follow them.
  auto recount = [&] {
    const int n = count_field(ID_NBlocks);
    counts.assign(static_cast<size_t>(n), 0);
    for (int k = 1; k <= n; ++k) {
      int c = 0;
      infoerror(1);
      wgridgetcellinteger(IDG_Blocks, 2, k, c);
      if (infoerror(1) == ErrNone) counts[static_cast<size_t>(k - 1)] = std::clamp(c, 0, max_rigid_rows);
    }
    const int t = std::min(total(), max_rigid_rows);
    if (t == 0) {
      wdialogfieldstate(IDG_Internal, Disabled);
    } else {
      const int old = winfogrid(IDG_Internal, GridRows);
      wgridrows(IDG_Internal, t);
      for (int r = old + 1; r <= t; ++r)
        for (int c = 1; c <= winfogrid(IDG_Internal, GridColumns); ++c) wgridclearcell(IDG_Internal, c, r);
      label_internal();
    }
    return t;
  };
  auto resize = [](int grid, int n, int cols) {
    const int old = winfogrid(grid, GridRows);
    wgridrows(grid, n);
    for (int r = old + 1; r <= n; ++r)
      for (int c = 1; c <= cols; ++c) wgridclearcell(grid, c, r);
  };

  dialog_loop d;
  d.id = IDD_Atoms3;
  d.help_page = "dialog_refphaatm3.htm";
  d.format_of = [](const win_message&) { return std::string(atom_format); };
  // Grid 1408 has its boxes in the odd columns: its repaint is its own.
  d.step_of = [](int grid) { return grid == IDG_Internal ? 1000 : 2; };
  d.on_change = [&](const win_message& m) {
    if (m.value2 == IDG_Blocks && dialog_aids::inside(m)) {
      int c = 0, r = 0, c_left = 0, r_left = 0;
      wgridpos(m.value4, c, r);
      wgridpos(m.value3, c_left, r_left);
      if (c == 2 || c_left == 2) {
        wdialogfieldstate(IDG_Internal, recount() > 0 ? Enabled : Disabled);
        if (zmatrix()) fill_connectivity();
      }
    } else if (m.value2 == IDG_Internal && dialog_aids::inside(m) && m.value3 == m.value4) {
      int c = 0, r = 0;
      wgridpos(m.value4, c, r);
      if (c < 3 || c % 2 == 0 || (zmatrix() && c > 7)) return;
      float code = 0;
      cw::wgridgetcellcodeword(IDG_Internal, c, r, code);
      float v = 0;
      if (dialog_aids::get_cell(IDG_Internal, c - 1, r, v))
        cw::wgridputcellcodeword(IDG_Internal, c - 1, r, v, cw::getcodecolor(code), atom_format);
    } else if (m.value2 == ID_ZMatrix) {
      wdialogfieldstate(IDG_Internal, recount() > 0 ? Enabled : Disabled);
      present(zmatrix());
    } else if (m.value2 == ID_NBlocks) {
      const int n = count_field(ID_NBlocks);
      if (n == 0) {
        wdialogfieldstate(IDG_Blocks, Disabled);
        wdialogfieldstate(IDG_Internal, Disabled);
        return;
      }
      wdialogfieldstate(IDG_Blocks, Enabled);
      resize(IDG_Blocks, n, 14);
      for (int k = 1; k <= n; ++k) wgridlabelrow(IDG_Blocks, k, row_label("#", k, 4));
      recount();
    } else if (m.value2 == ID_NFree) {
      const int n = count_field(ID_NFree);
      if (n == 0) {
        wdialogfieldstate(IDG_FreeAtoms, Disabled);
        return;
      }
      wdialogfieldstate(IDG_FreeAtoms, Enabled);
      resize(IDG_FreeAtoms, n, 12);
      for (int r = 1; r <= n; ++r) wgridlabelrow(IDG_FreeAtoms, r, row_label("Atom #", r, 1));
    }
  };
  auto value_cells = [](int grid, int rows, std::initializer_list<int> cols) {
    std::vector<cell_ref> c;
    for (int r = 1; r <= rows; ++r)
      for (int col : cols) c.push_back({grid, col, r, nullptr, &cw::codecol, atom_format});
    return c;
  };
  d.on_button = [&](int b) {
    if (b != IDB_RefinePos && b != IDB_RefineBiso && b != IDB_FixAll) return;
    const char* kind = b == IDB_FixAll ? "fixed" : "refin";
    const int nf = count_field(ID_NFree), nb = count_field(ID_NBlocks);
    const int ni = winfogrid(IDG_Internal, GridRows);
    const bool z = zmatrix();
    if (b == IDB_RefinePos) {
      mark_cells(value_cells(IDG_FreeAtoms, nf, {3, 5, 7}), kind);
      mark_cells(value_cells(IDG_Blocks, nb, {3, 5, 7, 9, 11, 13}), kind);
      mark_cells(value_cells(IDG_Internal, ni, {2, 4, 6}), kind);
    } else if (b == IDB_RefineBiso) {
      mark_cells(value_cells(IDG_FreeAtoms, nf, {9}), kind);
      if (z) mark_cells(value_cells(IDG_Internal, ni, {2, 4, 6}), kind);
      else mark_cells(value_cells(IDG_Internal, ni, {8}), kind);
    } else {
      mark_cells(value_cells(IDG_FreeAtoms, nf, {3, 5, 7, 9, 11}), kind);
      mark_cells(value_cells(IDG_Blocks, nb, {3, 5, 7, 9, 11, 13}), kind);
      if (z) mark_cells(value_cells(IDG_Internal, ni, {2, 4, 6}), kind);
      else mark_cells(value_cells(IDG_Internal, ni, {2, 4, 6, 8, 10}), kind);
    }
  };
  d.on_ok = [&] {
    auto refuse = [](const std::string& text) {
      dialog_aids::error_message(text);
      return false;
    };
    const bool z = zmatrix();
    int nfree = 0, nblock = 0;
    if (!read_count(ID_NFree, max_rigid_rows, nfree))
      return refuse("The number of free atoms is 0 to " + std::to_string(max_rigid_rows));
    if (!read_count(ID_NBlocks, max_rigid_rows, nblock))
      return refuse("The number of rigid blocks is 0 to " + std::to_string(max_rigid_rows));
    std::vector<atom_out> out;
    // Free atoms: every cell, and a label that reads back as a free atom
    // (or, unchanged, as the member of the free atom before it).
    for (int r = 1; r <= nfree; ++r) {
      atom_out a;
      a.free = true;
      a.source = r <= nfree0 ? g.free[static_cast<size_t>(r - 1)] : 0;
      infoerror(1);
      wgridgetcellstring(IDG_FreeAtoms, 1, r, a.label);
      wgridgetcellstring(IDG_FreeAtoms, 2, r, a.typ);
      a.label = crystlib::trim(a.label);
      a.typ = crystlib::trim(a.typ);
      bool ok = infoerror(1) == ErrNone && !a.label.empty() && !a.typ.empty();
      for (int s = 1; s <= 5 && ok; ++s) {
        a.c[s - 1] = a.source ? tp::A(offset + a.source, s) : 0.0f;
        ok = dialog_aids::get_cell(IDG_FreeAtoms, 2 * s + 1, r, a.v[s - 1]);
        cw::wgridgetcellcodeword(IDG_FreeAtoms, 2 * s + 2, r, a.c[s - 1]);
      }
      if (!ok) return refuse(free_undefined);
      if (a.label.size() > 4 || a.typ.size() > 4)
        return refuse("The label and the type of free atom " + std::to_string(r) + " have at most four characters");
      const bool kept_member = a.source && crystlib::trim(tp::ATEXT(offset + a.source)) == a.label && r > 1;
      if (rp::is_first(a.label) || (!rp::is_free(a.label) && !kept_member))
        return refuse("The label " + a.label + " of free atom " + std::to_string(r) +
                      " holds a digit 1 to 9: it would not read back as a free atom");
      out.push_back(a);
    }
    // Blocks: name, count and the six parameters of each row.
    std::vector<block_row> rows(static_cast<size_t>(nblock));
    for (int k = 1; k <= nblock; ++k) {
      block_row& b = rows[static_cast<size_t>(k - 1)];
      const block* was = k <= nblock0 ? &g.blocks[static_cast<size_t>(k - 1)] : nullptr;
      infoerror(1);
      wgridgetcellstring(IDG_Blocks, 1, k, b.name);
      wgridgetcellinteger(IDG_Blocks, 2, k, b.count);
      b.name = crystlib::trim(b.name);
      bool ok = infoerror(1) == ErrNone && !b.name.empty() && b.count >= 0;
      const int first = was ? offset + was->atoms.front() : 0;
      for (int q = 0; q < 6 && ok; ++q) {
        b.c[q] = first ? tp::A(first, block_slots[q]) : 0.0f;
        ok = dialog_aids::get_cell(IDG_Blocks, 2 * q + 3, k, b.v[q]);
        cw::wgridgetcellcodeword(IDG_Blocks, 2 * q + 4, k, b.c[q]);
      }
      if (!ok) return refuse(block_undefined);
      // The labels the block gives must read back as its first atom and
      // its members.
      const std::string last = b.name + std::to_string(std::max(b.count, 1));
      if (last.size() > 4)
        return refuse("The labels of rigid block " + b.name + " with " + std::to_string(b.count) +
                      " atoms do not fit four characters");
      for (int i = 1; i <= b.count; ++i) {
        const std::string l = b.name + std::to_string(i);
        if (i == 1 ? !rp::is_first(l) : (rp::is_first(l) || rp::is_free(l)))
          return refuse("The labels of rigid block " + b.name +
                        " do not read back as a block: its name has one or two characters, the second no digit 1 to 9");
      }
    }
    // Block atoms, row by row of grid 1408.
    int row = 0;
    for (int k = 1; k <= nblock; ++k) {
      const block_row& b = rows[static_cast<size_t>(k - 1)];
      const block* was = k <= nblock0 ? &g.blocks[static_cast<size_t>(k - 1)] : nullptr;
      for (int i = 1; i <= b.count; ++i) {
        ++row;
        atom_out a;
        a.block = k, a.index = i;
        a.source = was && i <= static_cast<int>(was->atoms.size()) ? was->atoms[static_cast<size_t>(i - 1)] : 0;
        // A label the block's atom had keeps it while it reads back in the
        // same place (O1a stays O1a); others are the name and the number.
        a.label = b.name + std::to_string(i);
        if (a.source && was->name == b.name) {
          const std::string own = crystlib::trim(tp::ATEXT(offset + a.source));
          if (i == 1 ? rp::is_first(own) && block_name(own) == b.name : !rp::is_first(own) && !rp::is_free(own)) a.label = own;
        }
        bool ok = row <= winfogrid(IDG_Internal, GridRows);
        if (ok) {
          infoerror(1);
          wgridgetcellstring(IDG_Internal, 1, row, a.typ);
          a.typ = crystlib::trim(a.typ);
          ok = infoerror(1) == ErrNone && !a.typ.empty() && a.typ.size() <= 4;
        }
        const int pairs = z ? 3 : 5;
        for (int q = 0; q < pairs && ok; ++q) {
          a.c[q] = a.source ? tp::A(offset + a.source, internal_slots[q]) : 0.0f;
          ok = dialog_aids::get_cell(IDG_Internal, 2 * q + 2, row, a.v[q]);
          cw::wgridgetcellcodeword(IDG_Internal, 2 * q + 3, row, a.c[q]);
        }
        if (ok && z && i > 1) {
          infoerror(1);
          for (int c = 0; c < 3; ++c) wgridgetcellinteger(IDG_Internal, 8 + c, row, a.conn[c]);
          ok = infoerror(1) == ErrNone;
          a.conn_read = true;
        }
        if (!ok) return refuse(block_undefined);
        out.push_back(a);
      }
    }
    if (static_cast<int>(out.size()) > max_rigid_rows)
      return refuse("A phase holds at most " + std::to_string(max_rigid_rows) + " atoms here");
    // A restrained atom cannot go: the saved file would name an atom the
    // phase no longer has.
    std::vector<int> from;
    for (const atom_out& a : out) from.push_back(a.source);
    for (int k = 1; k <= std::min(tp::NDIC(j), tp::NCONST); ++k)
      for (int e = 1; e <= 2; ++e) {
        const int at = tp::P_dis(e, j, k) - offset;
        if (at >= 1 && at <= nat && std::find(from.begin(), from.end(), at) == from.end())
          return refuse("The distance restraint " + std::to_string(k) + " names the atom " + crystlib::rtrim(tp::CATOD(e, j, k)) +
                        ": the phase would no longer have it");
      }
    for (int k = 1; k <= std::min(tp::NANGC(j), tp::NCONST); ++k)
      for (int e = 1; e <= 3; ++e) {
        const int at = tp::P_ang(e, j, k) - offset;
        if (at >= 1 && at <= nat && std::find(from.begin(), from.end(), at) == from.end())
          return refuse("The angle restraint " + std::to_string(k) + " names the atom " + crystlib::rtrim(tp::CATOA(e, j, k)) +
                        ": the phase would no longer have it");
      }
    if (!tp::reorder_atoms(j, from))
      return refuse("The atoms of all phases would be more than " + std::to_string(tp::NATS));
    for (size_t i = 0; i < out.size(); ++i) {
      const atom_out& o = out[i];
      const int a = offset + static_cast<int>(i) + 1;
      tp::ATEXT(a) = o.label;
      tp::NTYP(a) = o.typ;
      if (o.free) {
        for (int s = 1; s <= 5; ++s) tp::XL(a, s) = o.v[s - 1], tp::A(a, s) = o.c[s - 1];
        continue;
      }
      for (int q = 0; q < (z ? 3 : 5); ++q) tp::XL(a, internal_slots[q]) = o.v[q], tp::A(a, internal_slots[q]) = o.c[q];
      if (o.conn_read)
        for (int c = 0; c < 3; ++c) tp::XL(a, 6 + c) = static_cast<float>(o.conn[c]);
      // The block's origin and angles stand on its first atom only.
      if (o.index == 1) {
        const block_row& b = rows[static_cast<size_t>(o.block - 1)];
        for (int q = 0; q < 6; ++q) tp::XL(a, block_slots[q]) = b.v[q], tp::A(a, block_slots[q]) = b.c[q];
      }
    }
    // Restraints name their atoms by label too: the new labels.
    for (int k = 1; k <= std::min(tp::NDIC(j), tp::NCONST); ++k)
      for (int e = 1; e <= 2; ++e)
        if (tp::P_dis(e, j, k) >= 1) tp::CATOD(e, j, k) = tp::ATEXT(tp::P_dis(e, j, k));
    for (int k = 1; k <= std::min(tp::NANGC(j), tp::NCONST); ++k)
      for (int e = 1; e <= 3; ++e)
        if (tp::P_ang(e, j, k) >= 1) tp::CATOA(e, j, k) = tp::ATEXT(tp::P_ang(e, j, k));
    return true;
  };
  run_dialog(d);
}

}  // namespace scrivel::scrivel_refinement
