// The profile store's record operations. Records own their arrays, so a copy
// is a deep copy and a swap exchanges the owners; the sort computes a stable
// permutation of the keys and moves each slot once.
#include "plotter_gl/tqn_oper_profiles.h"

#include <algorithm>
#include <numeric>
#include <utility>
#include <vector>

#include "crystlib/otl_io_mess.h"

namespace tarquilgl::tqn_oper_profiles {

namespace pg = tqn_param_global;

// Works on the shared store in tqn_param_global, where ProfileBas and ProfileAdd are parallel
// arrays: slot i of both describes one profile, and slots 1 to NumProfiles are live. Sorting
// therefore moves both records together with their key. append_profile raises the count and
// empties the new slot, leaving its arrays unallocated. resize_typebas skips unallocated arrays,
// so a producer has to allocate them itself.
void flush_typebas(typebas& rec) {
  rec.title.clear();
  rec.scattering_variable.clear();
  rec.xmin = rec.xmax = rec.ymin = rec.ymax = 0.0f;
  rec.npts = 0;
  rec.lambda1 = rec.lambda2 = rec.lambda_ratio = 0.0f;
  rec.x.deallocate();
  rec.y.deallocate();
  rec.ycalc.deallocate();
  rec.x_allocated = rec.y_allocated = rec.ycalc_allocated = false;
}

void flush_typeadd(typeadd& rec) { rec = typeadd{}; }

void copy_typebas(const typebas& source, typebas& target) {
  if (&source != &target) target = source;
}
void copy_typeadd(const typeadd& source, typeadd& target) {
  if (&source != &target) target = source;
}

void swap_typebas(typebas& a, typebas& b) { std::swap(a, b); }
void swap_typeadd(typeadd& a, typeadd& b) { std::swap(a, b); }

// keys needs at least NumProfiles elements, indexed from 1.
void sorting_types(int order, farray<float, 1>& keys) {
  const int n = pg::NumProfiles;
  if ((order != 1 && order != 2) || n < 2) return;
  // perm[i - 1] is the old slot that ends up in slot i: ascending keys 3, 1, 2 give perm 2, 3, 1.
  std::vector<int> perm(static_cast<size_t>(n));
  std::iota(perm.begin(), perm.end(), 1);
  // Strict comparisons of a stable sort: equal keys keep their slot order.
  if (order == 1)
    std::stable_sort(perm.begin(), perm.end(), [&](int a, int b) { return keys(a) < keys(b); });
  else
    std::stable_sort(perm.begin(), perm.end(), [&](int a, int b) { return keys(b) < keys(a); });
  bool moved = false;
  for (int i = 1; i <= n; ++i) moved = moved || perm[static_cast<size_t>(i - 1)] != i;
  if (!moved) return;
  std::vector<typebas> bas(static_cast<size_t>(n));
  std::vector<typeadd> add(static_cast<size_t>(n));
  std::vector<float> k(static_cast<size_t>(n));
  // Everything is moved out before anything is written back, since writing slot 1 directly would
  // destroy a record still to be read.
  for (int i = 1; i <= n; ++i) {
    const int from = perm[static_cast<size_t>(i - 1)];
    bas[static_cast<size_t>(i - 1)] = std::move(pg::ProfileBas(from));
    add[static_cast<size_t>(i - 1)] = std::move(pg::ProfileAdd(from));
    k[static_cast<size_t>(i - 1)] = keys(from);
  }
  for (int i = 1; i <= n; ++i) {
    pg::ProfileBas(i) = std::move(bas[static_cast<size_t>(i - 1)]);
    pg::ProfileAdd(i) = std::move(add[static_cast<size_t>(i - 1)]);
    keys(i) = k[static_cast<size_t>(i - 1)];
  }
}

namespace {
void fit(farray<float, 1>& a, int n) {
  if (!a.allocated()) return;
  const int old = a.allocated() ? a.ubound(1) - a.lbound(1) + 1 : 0;
  // An array of the right length but another lower bound is still rebuilt, so the result starts at
  // 1.
  if (old == n && a.lbound(1) == 1) return;
  farray<float, 1> b(n);
  // Bounds 0 to 4 fitted to n = 3 copy a(0), a(1), a(2) into b(1), b(2), b(3).
  for (int i = 1; i <= std::min(n, old); ++i) b(i) = a(a.lbound(1) + i - 1);
  a = std::move(b);
}
}  // namespace

void resize_typebas(typebas& rec) {
  // A negative npts counts as 0.
  const int n = std::max(rec.npts, 0);
  fit(rec.x, n);
  fit(rec.y, n);
  fit(rec.ycalc, n);
}

int append_profile() {
  // Tested before the count is raised, so a refusal leaves NumProfiles valid.
  if (pg::NumProfiles >= pg::max_profiles) {
    crystlib::io_messages::error_message(max_profiles_message);
    return 0;
  }
  const int k = ++pg::NumProfiles;
  flush_typebas(pg::ProfileBas(k));
  flush_typeadd(pg::ProfileAdd(k));
  return k;
}

}  // namespace tarquilgl::tqn_oper_profiles
