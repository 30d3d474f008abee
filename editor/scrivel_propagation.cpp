// The propagation vectors of a phase: the given vectors with their
// codewords, and whether -k is added for every given k. The model holds the
// negatives after the given vectors and counts both; the control file keeps
// the given ones with a negative count.
#include <algorithm>
#include <cstdio>

#include "crystlib/ftext.h"
#include "editor/rc/scrivel_rc_magnetic.h"
#include "editor/rc/scrivel_rc_refine.h"
#include "editor/scrivel_codewords.h"
#include "editor/scrivel_dialog_aids.h"
#include "editor/scrivel_refine.h"
#include "editor/scrivel_refine_cells.h"
#include "editor/scrivel_refine_magnetic.h"
#include "engine/afpd_par.h"
#include "platform/winteracter/winteracter.h"

namespace scrivel::scrivel_refinement {

namespace tp = engine::tessival_params;
namespace cw = scrivel::scrivel_codewords;
using namespace winteracter;
using namespace scrivel::rc;

namespace {

std::string vector_label(int i) {
  char b[16];
  std::snprintf(b, sizeof b, "Vec #%-3d", i);
  return b;
}

int count_field() {
  int n = 0;
  wdialoggetinteger(ID_NVK, n);
  return n;
}

}  // namespace

void dialog_refpha_propag(int j) {
  const bool added = crystlib::rtrim(tp::GENK(j)) == "Y";
  // The model holds N_EQ vectors: no more are shown than it has slots for.
  const int given = std::clamp(added ? tp::NVK(j) / 2 : tp::NVK(j), 0, std::min(max_vector_rows, tp::N_EQ));
  // The codewords a ticked box keeps: those of the given vectors; a new row
  // starts from none (the model's slots there may hold a negative's).
  std::vector<float> codes(static_cast<size_t>(3 * max_vector_rows), 0.0f);
  for (int i = 1; i <= given; ++i)
    for (int c = 1; c <= 3; ++c) codes[static_cast<size_t>(3 * (i - 1) + c - 1)] = tp::AVK(j, i, c);
  wdialogload(IDD_PropVectors);
  wdialogcolour(ID_NVK, -1, rgb(255, 255, 0));
  wdialograngeinteger(ID_NVK, 0, max_vector_rows);
  char title[48];
  std::snprintf(title, sizeof title, "Propagation vectors: Phase %4d", j);
  wdialogtitle(title);
  if (given == 0) {
    wdialogfieldstate(IDG_PropVectors, Disabled);
    wdialogfieldstate(ID_MinusK, Disabled);
  } else {
    wdialogputinteger(ID_NVK, given);
    wdialogputcheckbox(ID_MinusK, added ? 1 : 0);
    wgridrows(IDG_PropVectors, given);
    std::vector<cell_ref> cells;
    for (int i = 1; i <= given; ++i) {
      wgridlabelrow(IDG_PropVectors, i, vector_label(i));
      for (int c = 1; c <= 3; ++c) cells.push_back({IDG_PropVectors, 2 * c - 1, i, &tp::PVK(j, i, c), &tp::AVK(j, i, c), "(f12.5)"});
    }
    fill_cells(cells);
  }
  auto shown_cells = [&]() {
    std::vector<cell_ref> cells;
    const int n = std::clamp(count_field(), 0, winfogrid(IDG_PropVectors, GridRows));
    for (int i = 1; i <= n; ++i)
      for (int c = 1; c <= 3; ++c)
        cells.push_back({IDG_PropVectors, 2 * c - 1, i, nullptr, &codes[static_cast<size_t>(3 * (i - 1) + c - 1)], "(f12.5)"});
    return cells;
  };
  dialog_loop d;
  d.id = IDD_PropVectors;
  d.help_page = "dialog_refphapropvec.htm";
  d.format_of = [](const win_message&) { return std::string("(f12.5)"); };
  d.markable = shown_cells;
  d.on_change = [&](const win_message& m) {
    if (m.value2 != ID_NVK) return;
    const int n = std::clamp(count_field(), 0, max_vector_rows);
    if (n == 0) {
      wdialogfieldstate(IDG_PropVectors, Disabled);
      wdialogfieldstate(ID_MinusK, Disabled);
      return;
    }
    wdialogfieldstate(IDG_PropVectors, Enabled);
    wdialogfieldstate(ID_MinusK, Enabled);
    wgridrows(IDG_PropVectors, n);
    for (int i = 1; i <= n; ++i) wgridlabelrow(IDG_PropVectors, i, vector_label(i));
  };
  d.on_ok = [&] {
    const int n = count_field();
    const bool minus = scrivel::dialog_aids::checked(ID_MinusK) && n > 0;
    // The model holds 48 vectors, the negatives included.
    const int most = minus ? tp::N_EQ / 2 : tp::N_EQ;
    if (n < 0 || n > most) {
      scrivel::dialog_aids::error_message("At most " + std::to_string(most) + " propagation vectors" +
                                          (minus ? " when -k is added to the list" : "") + ": " + std::to_string(n) +
                                          " given");
      return false;
    }
    const std::vector<cell_ref> cells = shown_cells();
    cell_values got;
    if (static_cast<int>(cells.size()) != 3 * n || !read_cells(cells, got)) {
      scrivel::dialog_aids::error_message("Some fields are undefined");
      return false;
    }
    for (int i = 1; i <= n; ++i)
      for (int c = 1; c <= 3; ++c) {
        const size_t k = static_cast<size_t>(3 * (i - 1) + c - 1);
        tp::PVK(j, i, c) = got.values[k];
        tp::AVK(j, i, c) = got.codes[k];
      }
    // The negatives follow at once, as the model's symmetry step makes them
    // (it makes them again when the file is saved).
    if (minus)
      for (int i = 1; i <= n; ++i)
        for (int c = 1; c <= 3; ++c) tp::PVK(j, n + i, c) = -tp::PVK(j, i, c), tp::AVK(j, n + i, c) = -tp::AVK(j, i, c);
    tp::GENK(j) = minus ? "Y" : "N";
    tp::NVK(j) = minus ? 2 * n : n;
    return true;
  };
  run_dialog(d);
}

}  // namespace scrivel::scrivel_refinement
