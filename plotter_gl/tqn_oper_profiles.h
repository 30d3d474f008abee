// Module tqn_oper_profiles: the record operations of the profile store
// (empty, copy, swap, sort, resize) and the one way a producer appends a
// profile, which refuses a slot beyond the store's 2000.
#pragma once

#include "plotter_gl/tqn_param_global.h"

namespace tarquilgl::tqn_oper_profiles {

using tqn_param_global::typeadd;
using tqn_param_global::typebas;
using crystlib::farray;

// Empties a record: texts blank, values 0; x, y and ycalc released (sigma,
// istat and bgr are replaced by the next fill); every array of a typeadd.
void flush_typebas(typebas& rec);
void flush_typeadd(typeadd& rec);
// Target becomes an independent copy of source: arrays absent in source are
// absent in target.
void copy_typebas(const typebas& source, typebas& target);
void copy_typeadd(const typeadd& source, typeadd& target);
// Exchanges the contents of two records.
void swap_typebas(typebas& a, typebas& b);
void swap_typeadd(typeadd& a, typeadd& b);
// Reorders slots 1 to NumProfiles by keys(1:NumProfiles), which is reordered
// with them: order 1 ascending, 2 descending (slots of equal keys keep their
// order), any other order changes nothing. profile_shown stays as it is.
void sorting_types(int order, farray<float, 1>& keys);
// Fits x, y and ycalc (those allocated) to rec.npts, keeping their first
// values; new elements are 0.
void resize_typebas(typebas& rec);

// The slot a producer fills next: NumProfiles + 1, flushed, with NumProfiles
// raised. At 2000 profiles it shows "The maximum number of profiles has been
// attained!" and returns 0, the store unchanged.
int append_profile();
inline constexpr const char* max_profiles_message = "The maximum number of profiles has been attained!";

}  // namespace tarquilgl::tqn_oper_profiles
