// Module twin_mod of olmira: the one twin law of a run (domain matrices,
// optional orientation matrix and space group of the domains), its report on
// the listing, and the domains that contribute to an observation.
#pragma once

#include <optional>
#include <string>

#include "crystlib/fsmall.h"
#include "crystlib/otl_cryst_types.h"
#include "crystlib/otl_symmetry.h"

namespace olmira::twin_mod {

using crystlib::fmat;
using crystlib::fvec;
using crystlib::mat3f;
using crystlib::vec3f;

inline constexpr int max_dom = 24;

inline int twin_typ = 0;
inline int ndom = 0;
inline std::string twin_name;  // char 80
inline std::string twin_spg;   // char 20
inline std::string twin_mac;   // char 6
inline fvec<mat3f, max_dom> dmat{};
inline fvec<mat3f, max_dom> dmat_inv{};
inline mat3f twin_ub{}, twin_ub_inv{}, twin_trf{};
inline float twin_wave = 0.0f;
inline bool trf_given = false, ub_given = false, spg_given = false, twin_read = false;
inline float ang_tol = 0.5f;
// Set when write_twinlaw could not make the final matrices (type 3 without a
// cell): the law is then not usable.
inline bool twin_failed = false;
// The lines the last read_twinlaw took from its file, and which of them (1
// the first after "TWIN") gave the space group of the domains (0 none).
inline int lines_read = 0;
inline int spg_line = 0;

void reset_twin();
// Reads the items from the open control file lun, from the line after "TWIN".
void read_twinlaw(int lun);
// Report of the law on lun and the final matrices; cell absent when none.
void write_twinlaw(int lun, const crystlib::crystal_types::Cell_Type* cell);
// Domains of an observation h: hd column n the indices of domain n, contr(n)
// 1 contributes, 0 does not, -1 forbidden in spg.
void get_domain_contrib(const vec3f& h, fmat<float, 3, max_dom>& hd, fvec<int, max_dom>& contr,
                        const fvec<float, 4>* angles = nullptr,
                        const crystlib::crystallographic_symmetry::group_symmetry_type* spg = nullptr);
// Setting angles of h in bisecting four-circle geometry (degrees).
void get_angles(const mat3f& ub, const vec3f& h, float wave, float& tth, float& om, float& ch, float& ph, int geom);

}  // namespace olmira::twin_mod
