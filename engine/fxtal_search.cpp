// The Monte Carlo search and the table of best configurations: random
// configurations drawn within the limits of the selected parameters, scored
// by the cost of the annealing search on the first NSELR reflections of the
// phase, the best ones kept per phase and the best one put back.
#include "engine/fxtal_search.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "crystlib/fortran_format.h"
#include "crystlib/ftext.h"
#include "crystlib/uniform_source.h"
#include "crystlib/units.h"
#include "engine/dfinou.h"
#include "engine/fcal1.h"
#include "engine/fsim_anl.h"
#include "engine/fxtal.h"

namespace engine::integrated_mod {

namespace ff = crystlib::fortran_format;
namespace io = engine::tessival_inout;
namespace un = crystlib::units;

// Leadership is decided anew in each call: seen starts empty, and the first slot visited for a
// number marks it. The visitor receives the value by reference, so the searches write straight
// into the model, and this fixed order lets a leader's change be known before its followers are
// reached.
void walk_slots(int ipat, int iph, int atom_offset, int nat, bool selected_only, const slot_visitor& f,
                bool atoms_only) {
  std::vector<char> seen(static_cast<size_t>(std::max(tp::MaxPARAM, 0)) + 1, 0);
  auto visit = [&](float& v, int n, float mult, int id) {
    if (n < 1 || n > tp::MaxPARAM) return;
    // The size test comes first so that NUMPAR is not read past its end. A slot skipped here does
    // not mark its number as seen.
    if (selected_only && (n > tp::NUMPAR.size() || tp::NUMPAR(n) == 0)) return;
    const bool leading = !seen[size_t(n)];
    seen[size_t(n)] = 1;
    f(v, n, mult, leading, id);
  };
  // The id splits back into its parts because k stays below 65: slot 7 of atom 3 gives 65 * 3 + 7
  // = 202, and 202 / 65 is 3 with remainder 7.
  for (int a = atom_offset + 1; a <= atom_offset + nat; ++a)
    for (int k = 1; k <= tp::NAT_P; ++k) visit(tp::XL(a, k), tp::LP(a, k), tp::A(a, k), 65 * a + k);
  if (atoms_only) return;
  for (int k = 1; k <= tp::MPAR; ++k)
    visit(tp::PAR(iph, k, ipat), tp::LPAR(iph, k, ipat), tp::APAR(iph, k, ipat), -k);
}

int kept_solutions() {
  // NSOLU itself is not changed, so a second call with a value out of range writes the message
  // again.
  const int n = std::clamp(tp::NSOLU, 1, tp::NSOL);
  if (n != tp::NSOLU)
    io::message_cons(" => The number of best configurations kept is limited to 1..10, kept:", n, 0.0f, 1);
  return n;
}


namespace {

std::vector<solution_row>& table_of(int iph) {
  // Entry 0 stays unused because phases count from 1. Growing the list can move the tables, so a
  // reference returned earlier must not be held across a call that grows it.
  if (best_tables.size() < static_cast<size_t>(tp::NPHT) + 1) best_tables.resize(static_cast<size_t>(tp::NPHT) + 1);
  return best_tables[static_cast<size_t>(iph)];
}

// Number of rows a table may hold in this search, set by the searches.
int table_rows = 1;

// The shift of each parameter in the latest walk, by parameter number.
std::vector<float> shifts;

// Puts the values of a row (or fresh ones from pick) into the phase's slots.
template <class Pick>
void put_configuration(int ipat, int iph, int atom_offset, int nat, Pick pick) {
  // With every shift at zero to begin with, the followers of a parameter that pick declines add
  // nothing and keep their values.
  shifts.assign(static_cast<size_t>(std::max(tp::MaxPARAM, 0)) + 1, 0.0f);
  walk_slots(ipat, iph, atom_offset, nat, true, [&](float& v, int n, float mult, bool leading, int) {
    // A leader going from 0.25 to 0.40 leaves a shift of 0.15; a follower with multiplier -1 then
    // goes from 0.75 to 0.60. The shift is taken before v is overwritten, and the leader's own
    // multiplier plays no part.
    if (leading) {
      float nv = v;
      if (!pick(n, nv)) return;
      shifts[size_t(n)] = nv - v;
      v = nv;
    } else {
      v += mult * shifts[size_t(n)];
    }
  });
}

}  // namespace

void start_solutions(int rows) {
  // insertion_row and saveconfg both read this limit, so a search must call this function before
  // it offers its first configuration.
  table_rows = std::clamp(rows, 1, tp::NSOL);
  best_tables.assign(static_cast<size_t>(tp::NPHT) + 1, {});
}

solution_row current_row(int ipat, int iph, int atom_offset, int nat) {
  solution_row row;
  row.value.assign(static_cast<size_t>(std::max(tp::MaxPARAM, 0)) + 1, 0.0f);
  row.carried.assign(row.value.size(), 0);
  // Leading values are enough, since put_row moves the followers along with them. carried tells a
  // stored value of 0 from a parameter the phase does not have.
  walk_slots(ipat, iph, atom_offset, nat, true, [&](float& v, int n, float, bool leading, int) {
    if (leading) row.value[size_t(n)] = v, row.carried[size_t(n)] = 1;
  });
  return row;
}

void put_row(int ipat, int iph, int atom_offset, int nat, const solution_row& row) {
  // The row must come from current_row, which sizes both arrays by parameter number. The followers
  // return by the change of their leader, so they must not have been altered separately in
  // between.
  put_configuration(ipat, iph, atom_offset, nat, [&](int n, float& v) {
    if (!row.carried[size_t(n)]) return false;
    v = row.value[size_t(n)];
    return true;
  });
}

int insertion_row(int iph, float cost) {
  const auto& t = table_of(iph);
  // With costs 2.1 and 3.0 in a table of three rows, a cost of 2.5 goes to row 2 and another 3.0
  // to row 3; once the table is full, a further 3.0 gives 0.
  for (size_t s = 0; s < t.size(); ++s)
    if (cost < t[s].cost) return static_cast<int>(s) + 1;
  return static_cast<int>(t.size()) < table_rows ? static_cast<int>(t.size()) + 1 : 0;
}

void setconfg(int ipat, int iph, int atom_offset, int nat) {
  put_configuration(ipat, iph, atom_offset, nat, [](int n, float& v) {
    // One number is drawn for each leading slot, in slot order, so a given seed repeats a run only
    // while that order and the selection stay the same. With limits 0.2 and 0.6, a draw of 0.25
    // gives 0.3.
    const float r = crystlib::uniform_source::draw();
    v = tp::VLIM1(n) + (tp::VLIM2(n) - tp::VLIM1(n)) * r;
    return true;
  });
}

void saveconfg(int ipat, int position, long long trial, int iph, int atom_offset, int nat, float cost,
               int print_flag) {
  auto& t = table_of(iph);
  // A position of 0 from insertion_row ends here, and a position beyond the next free row is
  // refused so that the table has no gaps.
  if (position < 1 || position > table_rows || position > static_cast<int>(t.size()) + 1) return;
  solution_row row = current_row(ipat, iph, atom_offset, nat);
  row.cost = cost;
  t.insert(t.begin() + (position - 1), std::move(row));
  // The new row survives this cut because its position is at most table_rows, so the printing
  // below can still read it.
  if (static_cast<int>(t.size()) > table_rows) t.resize(static_cast<size_t>(table_rows));
  if (print_flag == 0) return;
  if (trial != 1) io::message_cons(" -> Parameters of configuration no.:", static_cast<int>(trial), 0.0f, 1);
  std::vector<float> vals;
  // Values are picked from parameter-number order into the order of the selected list, as
  // parameter_table expects. A selected parameter the phase does not carry shows as 0.
  for (int j = 1; j <= tp::NRELL; ++j) vals.push_back(t[size_t(position - 1)].value[size_t(tp::ILI(j))]);
  parameter_table({vals}, false, true);
}

void bestconfg(int ipat, int iph, int atom_offset, int nat) {
  const auto& t = table_of(iph);
  if (!t.empty()) put_row(ipat, iph, atom_offset, nat, t.front());
}

void parameter_table(const std::vector<std::vector<float>>& rows, bool with_names, bool console_only) {
  const int nre = tp::NRELL;
  auto out = [&](const std::string& line) {
    io::mess_cons(line);
    if (console_only) return;
    for (int u : {7, 8})
      if (un::is_connected(u)) un::write_record(u, line);
  };
  for (int j0 = 1; j0 <= nre; j0 += 8) {
    // Ten selected parameters give the blocks 1 to 8 and 9 to 10. Each row needs a value for every
    // selected parameter, indexed by its place in the list and not by its number.
    const int j1 = std::min(nre, j0 + 7);
    if (with_names) {
      std::string names = "  ";
      for (int j = j0; j <= j1; ++j) names += ff::write("(1x,a8)", {crystlib::pad(tp::NAMPAR(tp::ILI(j)), 8)});
      out(names);
    }
    std::vector<ff::out_item> nums, vals;
    for (int j = j0; j <= j1; ++j) nums.emplace_back(tp::ILI(j));
    // Names (1x,a8), numbers (i9) and values (f9.4) all take nine characters, which keeps the
    // columns aligned.
    out(ff::write("(2x,8i9)", nums));
    for (const auto& r : rows) {
      vals.clear();
      for (int j = j0; j <= j1; ++j) vals.emplace_back(r[size_t(j - 1)]);
      out(ff::write("(2x,8f9.4)", vals));
    }
  }
}

void listing_and_summary(const std::string& fmt, ff::out_list items) {
  for (int u : {7, 8})
    if (un::is_connected(u)) ff::write_unit(u, fmt, items);
}

void seed_search() {
  const int seed = tp::seed_sa(1);
  // The generator takes a pair of seeds; both get the same value.
  const std::array<int, 2> pair{seed, seed};
  tessival_util::init_ran(pair);
  listing_and_summary("(/,a,i12,a)",
                      {" => Seed of the random generator: ", seed, seed == 0 ? " (the generator's default)" : ""});
}

void report_best(int iph, const std::string& text, int used, bool with_names) {
  io::mess_cons(" ");
  io::message_cons(text, iph, 0.0f, 1);
  listing_and_summary("(/,5x,a,i3,/)", {crystlib::rtrim(text), iph});
  const std::string conf = ff::write("(a,i6,a)", {" -> Configuration parameters (", used, " reflections):"});
  io::mess_cons(conf);
  listing_and_summary("(a,/)", {conf});
  const auto& t = table_of(iph);
  for (size_t s = 0; s < t.size(); ++s) {
    const std::string line = ff::write("(a,i2,a,f8.3,a)", {" Sol#:", int(s) + 1, " RF2=", t[s].cost, " :: "});
    io::mess_cons(" ");
    io::mess_cons(line);
    listing_and_summary("(/,a)", {line});
    std::vector<float> vals;
    for (int j = 1; j <= tp::NRELL; ++j) vals.push_back(t[s].value[size_t(tp::ILI(j))]);
    parameter_table({vals}, with_names);
  }
}

// ---------------------------------------------------------------- Monte Carlo

void monte(int ipat) {
  sim_anneal::validate_settings();
  start_solutions(kept_solutions());
  seed_search();
  const std::string heading = tp::ICRYG == -2 ? " **** GRID SEARCH FOR STARTING CONFIGURATION ****"
                                              : " **** MONTECARLO SEARCH FOR STARTING CONFIGURATION ****";
  for (int p = 1; p <= tp::NPHASE; ++p) {
    if (std::abs(tp::IRF(p, ipat)) != 4) continue;
    const phase_rows rr = rows_of(p);
    if (rr.hi < rr.lo) continue;
    const int off = atom_offset_of(p), nat = tp::NATOM(p);
    const int nref = rr.hi - rr.lo + 1;
    // The trials use the last rows of the phase: with rows 101 to 300 and NSELR 50, used is 50 and
    // first_t is 251. An NSELR of zero or less, or above the row count, takes all 200.
    const int used = tp::NSELR <= 0 || tp::NSELR > nref ? nref : tp::NSELR;
    const int first_t = rr.hi - used + 1;
    // Form factors are set for the full range, not just the trial rows, because the final score
    // below runs over all of them.
    set_formfactors(ipat, p, off, rr.hi, rr.lo, metric_matrix(ipat, p));
    sim_anneal::reset_cost_cache();
    const float s_obs = sim_anneal::observed_sum(ipat, p, rr.hi, first_t);
    // Written as a negation so that a NaN sum stops the run too.
    if (!(s_obs > 0.0f))
      io::stop_cond(" => No observed reflection among those the search uses in phase " + std::to_string(p), 1);
    fcal1::ICYCLE = 0;
    int insertions = 0;
    float rf2 = 0.0f;
    // With one trial or none nothing is kept and the model keeps its values.
    const solution_row start = current_row(ipat, p, off, nat);
    for (int t = 1; t <= tp::NCONFG; ++t) {
      ++fcal1::ICYCLE;
      setconfg(ipat, p, off, nat);
      sim_anneal::calc_cost(ipat, p, off, rr.hi, first_t, s_obs, rf2);
      const int s = tp::NCONFG > 1 ? insertion_row(p, rf2) : 0;
      if (s == 0) continue;
      // The heading comes back before every fourth accepted configuration, starting with the
      // first.
      if (insertions % 4 == 0) io::mess_cons(" "), io::mess_cons(heading), io::mess_cons(" ");
      ++insertions;
      io::mess_cons(" ");
      io::mess_cons(ff::write("(a,i2,a,f8.3)", {" => RF2-Factor for the best", s, "th solution: ", rf2}));
      // saveconfg reads the configuration from the model, so it has to run before the next
      // setconfg overwrites it.
      saveconfg(ipat, s, t, p, off, nat, rf2, 1);
    }
    // A single trial has already overwritten the model with random values, so the starting row
    // must be put back.
    if (table_of(p).empty()) put_row(ipat, p, off, nat, start);
    else bestconfg(ipat, p, off, nat);
    report_best(p, "     => BEST STARTING CONFIGURATIONS FOR PHASE:", used, false);
    // The best configuration scored on every reflection of the phase.
    ++fcal1::ICYCLE;
    // The observed sum is taken again because s_obs covers just the trial rows. The model must
    // already hold the best configuration here.
    sim_anneal::calc_cost(ipat, p, off, rr.hi, rr.lo, sim_anneal::observed_sum(ipat, p, rr.hi, rr.lo), rf2);
    tp::R_braggs(p, ipat) = rf2;
    io::mess_cons(" ");
    io::mess_cons(ff::write("(a,f8.3)", {" => RF2-Factor for the best solution (all reflections): ", rf2}));
    io::mess_cons(" ");
  }
  write_configs(ipat);
}

void monte_stage(int, int) { monte(1); }

}  // namespace engine::integrated_mod
