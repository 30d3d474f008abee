// The work arrays of the parameter model: sizing from the run dimensions and
// the job's number of patterns, the report of an allocation that fails, the
// release, and the two-column observed pattern of the simulated-annealing
// search.
#include "engine/afpd_par.h"

#include <unistd.h>

#include <algorithm>
#include <array>
#include <climits>
#include <new>
#include <stdexcept>

#include "crystlib/fortran_format.h"
#include "engine/dfinou.h"

namespace engine::tessival_params {

namespace {

using tessival_inout::mess_cons;

// What each work array adds to memo, by its place in the allocation order
// (1..48), so that an array given new extents replaces its old amount.
std::array<long long, 49> row_memo{};

// Bytes the machine can hold at most: its physical memory, asked of the
// system once (each question is a system call, two for every array).
long long memory_limit() {
  static const long long limit = [] {
    const long long pages = sysconf(_SC_PHYS_PAGES), size = sysconf(_SC_PAGE_SIZE);
    return pages <= 0 || size <= 0 ? LLONG_MAX : pages * size;
  }();
  return limit;
}

template <class T, int N, class B>
bool fits(const crystlib::farray<T, N>& a, const B& b) {
  if (!a.allocated()) return false;
  for (int d = 1; d <= N; ++d) {
    fb want = b[d - 1];
    int ext = want.extent();
    if (ext == 0) continue;
    if (a.lbound(d) != want.lo || a.size(d) < ext) return false;
  }
  return true;
}

// One row of the allocation: keeps an array that already has room for the
// bounds b, else (re)allocates it, replacing the row's amount in memo. An
// extent below zero counts as zero elements. An array whose element count or
// size the machine cannot hold is reported through write_err.
template <class T, int N>
void alloc_row(int row, crystlib::farray<T, N>& a, const char* name, std::array<fb, N> b, long long amount) {
  for (auto& x : b)
    if (x.hi < x.lo - 1) x.hi = x.lo - 1;
  if (fits(a, b)) return;
  long long count = 1;
  bool too_big = false;
  for (const auto& x : b) {
    long long e = x.extent();
    if (e != 0 && count > LLONG_MAX / e) too_big = true;
    count = too_big ? count : count * e;
  }
  long long released = a.allocated() ? row_memo[row] : 0;
  if (too_big || count > INT_MAX || count > memory_limit() / static_cast<long long>(sizeof(T)) ||
      memo - released + static_cast<long long>(count * sizeof(T)) > memory_limit())
    write_err(name, memo);
  try {
    a.deallocate();
    memo -= released;
    row_memo[row] = 0;
    a.allocate(b);
  } catch (const std::bad_alloc&) {
    write_err(name, memo);
  } catch (const std::length_error&) {
    write_err(name, memo);
  }
  memo += amount;
  row_memo[row] = amount;
}

fb one(int hi) { return fb{1, hi}; }

}  // namespace

void allocate_arrays() {
  const long long P = MaxPARAM, O = MaxOVERL, R = MaxREFLT, Q = MaxPOINT;
  const int np = std::max(N_PATT, 1);
  const long long n = R * np, m = Q * np;
  const fb par = one(MaxPARAM), ovl = one(MaxOVERL), refl = one(MaxREFLT), pts = one(MaxPOINT), pat = one(np);

  alloc_row(1, NAMPAR, "NAMPAR", {par}, 8 * P);
  alloc_row(2, ILI, "ILI", {par}, 4 * P);
  alloc_row(3, NUMPAR, "NUMPAR", {par}, 4 * P);
  alloc_row(4, JPOUT, "JPOUT", {par}, 4 * P);
  alloc_row(5, IANA, "IANA", {par}, 4 * P);
  alloc_row(6, SHF, "SHF", {par}, 4 * P);
  alloc_row(7, VLIM1, "VLIM1", {par}, 4 * P);
  alloc_row(8, VLIM2, "VLIM2", {par}, 4 * P);
  alloc_row(9, VL_Ch, "VL_Ch", {par}, P);
  alloc_row(10, DERIV, "DERIV", {par}, 4 * P);
  alloc_row(11, VX, "VX", {par}, 4 * P);
  alloc_row(12, DVX, "DVX", {par}, 4 * P);
  alloc_row(13, VALX, "VALX", {fb{0, MaxPARAM}}, 4 * P);
  alloc_row(14, SVALX, "SVALX", {fb{0, MaxPARAM}}, 4 * P);
  alloc_row(15, RJAC, "RJAC", {par, par}, 4 * P * P);
  alloc_row(16, TANN, "TANN", {ovl}, 4 * O);
  alloc_row(17, TANN2, "TANN2", {ovl}, 4 * O);
  alloc_row(18, HSS, "HSS", {ovl}, 4 * O);
  alloc_row(19, DERSTO, "DERSTO", {ovl, par}, 4 * O * P);
  alloc_row(20, SOLUC, "SOLUC", {par, one(10)}, 40 * P);
  alloc_row(21, SPEC_REF, "SPEC_REF", {refl, pat}, n);
  alloc_row(22, IREFS, "IREFS", {refl, pat}, 4 * n);
  alloc_row(23, extraSXinfo, "extraSXinfo", {refl, pat}, 24 * n);
  alloc_row(24, MLT, "MLT", {refl, pat}, 4 * n);
  alloc_row(25, ICOD, "ICOD", {refl, pat}, 4 * n);
  alloc_row(26, IHKL, "IHKL", {refl, pat}, 4 * n);
  alloc_row(27, FF, "FF", {refl, pat}, 4 * n);
  alloc_row(28, PHASEN, "FHASEN", {refl, pat}, 4 * n);
  alloc_row(29, HALFL, "HALFL", {refl, pat}, 4 * n);
  alloc_row(30, HALFG, "HALFG", {refl, pat}, 4 * n);
  alloc_row(31, GAM, "GAM", {refl, pat}, 4 * n);
  alloc_row(32, GGI, "GGI", {refl, pat}, 4 * n);
  alloc_row(33, CCI, "CCI", {refl, pat}, 4 * n);
  alloc_row(34, SL_I, "SL_I", {refl, pat}, 4 * n);
  alloc_row(35, DL_I, "DL_I", {refl, pat}, 4 * n);
  alloc_row(36, ASFA, "ASFA", {refl, pat}, 4 * n);
  alloc_row(37, BSFA, "BSFA", {refl, pat}, 4 * n);
  alloc_row(38, FOBS, "FOBS", {refl, pat}, 4 * n);
  alloc_row(39, SIGM, "SIGM", {refl, pat}, 4 * n);
  alloc_row(40, CORR, "CORR", {refl, pat}, 4 * n);
  alloc_row(41, REFS, "REFS", {refl, one(6), pat}, 24 * n);
  alloc_row(42, TXV, "TXV", {pts, pat}, 4 * m);
  const int ny = std::max(np, 2);
  alloc_row(43, Y, "Y", {pts, one(ny)}, 4 * Q * ny);
  alloc_row(44, VAR, "VAR", {pts, pat}, 4 * m);
  alloc_row(45, YC, "YC", {pts, pat}, 4 * m);
  alloc_row(46, BK, "BK", {pts, pat}, 4 * m);
  alloc_row(47, KR, "KR", {pts, pat}, 4 * m);
  alloc_row(48, IWW, "IWW", {pts, pat}, 4 * m);
  N_PATT_allocated = std::max(N_PATT_allocated, np);
  arrays_allocated = true;
}

void write_err(const std::string& name, long long memory) {
  namespace ff = crystlib::fortran_format;
  mess_cons(" => Error allocating " + crystlib::rtrim(name));
  mess_cons(ff::write("(a,i10,a)", {"    Already allocated memory: ", memory, " bytes"}));
  deallocate_all();
  tessival_inout::stop_cond("    Deallocation of memory and stop proceeds", 1);
  throw std::logic_error("stop_cond returned");  // not reached
}

void deallocate_all() {
  NAMPAR.deallocate();
  ILI.deallocate();
  NUMPAR.deallocate();
  JPOUT.deallocate();
  IANA.deallocate();
  SHF.deallocate();
  VLIM1.deallocate();
  VLIM2.deallocate();
  VL_Ch.deallocate();
  DERIV.deallocate();
  VX.deallocate();
  DVX.deallocate();
  VALX.deallocate();
  SVALX.deallocate();
  RJAC.deallocate();
  TANN.deallocate();
  TANN2.deallocate();
  HSS.deallocate();
  DERSTO.deallocate();
  SOLUC.deallocate();
  SPEC_REF.deallocate();
  IREFS.deallocate();
  extraSXinfo.deallocate();
  for (auto* a : {&FF, &PHASEN, &HALFL, &HALFG, &GAM, &GGI, &CCI, &SL_I, &DL_I, &ASFA, &BSFA, &FOBS, &SIGM, &CORR})
    a->deallocate();
  MLT.deallocate();
  ICOD.deallocate();
  IHKL.deallocate();
  REFS.deallocate();
  for (auto* a : {&TXV, &Y, &VAR, &YC, &BK}) a->deallocate();
  KR.deallocate();
  IWW.deallocate();
  row_memo.fill(0);
  N_PATT_allocated = 0;
  arrays_allocated = false;
}

void reallocate_y() {
  long long kept = row_memo[43];
  if (Y.allocated()) {
    long long released = 4LL * MaxPOINT * N_PATT;
    memo -= released;
    kept -= released;
    Y.deallocate();
  }
  // The two-column array is not added to memo; what memo still counts for Y
  // is kept with the row so that a later resizing replaces it.
  row_memo[43] = 0;
  try {
    if (static_cast<long long>(MaxPOINT) * 2 * 4 > memory_limit()) write_err("Y_SimAnneal", memo);
    Y.allocate(std::array<fb, 2>{one(MaxPOINT), one(2)});
  } catch (const std::bad_alloc&) {
    write_err("Y_SimAnneal", memo);
  }
  row_memo[43] = kept;
}

}  // namespace engine::tessival_params
