// Support of the restraint and modulated-structure tests: a guard that keeps
// the model items these tests set and puts them back, and the reference
// files of tests/data/engine/restraints.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <tuple>

#include "engine/afpd_par.h"
#include "test_strfac_support.h"

namespace restraints_test {

namespace tp = engine::tessival_params;

inline std::string data_file(const char* name) {
  return std::string(TEST_DATA_DIR) + "/engine/restraints/" + name;
}

// The structure-factor guard (atoms, species, operators, work arrays) plus
// the restraint tables, cells and wave tables.
class model_guard {
 public:
  model_guard()
      : scalars_(tp::NLINC, tp::sum_lin_res),
        lin_(tp::name_linc, tp::num_coef, tp::lin_coef, tp::lin_para, tp::val_lin, tp::sval_lin, tp::val_linc),
        counts_(tp::NDIC, tp::NANGC, tp::NMAGC, tp::sd_used, tp::sa_used, tp::sm_used, tp::magph_done),
        dist_(tp::P_dis, tp::ISYMC, tp::TRANSL, tp::DIO, tp::SDIO, tp::DIOC),
        ang_(tp::P_ang, tp::ISYMCA, tp::TRANSLA, tp::ANGL, tp::SCANG, tp::CANGL),
        mom_(tp::CMATOM, tp::SMO, tp::SSMO),
        stats_(tp::SUMACD, tp::RMSD, tp::SUMANGW, tp::RMSANG, tp::SUMACM, tp::RMSM),
        waves_(tp::NVK, tp::NDEPR, tp::GENK, tp::PVK, tp::DVEC, tp::PDEP, tp::MAG_MOD, tp::nk, tp::IDEPR, tp::IDKV),
        cellp_(tp::cellp) {
    work_ = {tp::VALX, tp::VX};
    rjac_ = tp::RJAC;
  }
  ~model_guard() {
    std::tie(tp::NLINC, tp::sum_lin_res) = scalars_;
    std::tie(tp::name_linc, tp::num_coef, tp::lin_coef, tp::lin_para, tp::val_lin, tp::sval_lin, tp::val_linc) = lin_;
    std::tie(tp::NDIC, tp::NANGC, tp::NMAGC, tp::sd_used, tp::sa_used, tp::sm_used, tp::magph_done) = counts_;
    std::tie(tp::P_dis, tp::ISYMC, tp::TRANSL, tp::DIO, tp::SDIO, tp::DIOC) = dist_;
    std::tie(tp::P_ang, tp::ISYMCA, tp::TRANSLA, tp::ANGL, tp::SCANG, tp::CANGL) = ang_;
    std::tie(tp::CMATOM, tp::SMO, tp::SSMO) = mom_;
    std::tie(tp::SUMACD, tp::RMSD, tp::SUMANGW, tp::RMSANG, tp::SUMACM, tp::RMSM) = stats_;
    std::tie(tp::NVK, tp::NDEPR, tp::GENK, tp::PVK, tp::DVEC, tp::PDEP, tp::MAG_MOD, tp::nk, tp::IDEPR, tp::IDKV) =
        waves_;
    tp::cellp = cellp_;
    if (tp::arrays_allocated && tp::VALX.size() == work_[0].size()) {
      tp::VALX = work_[0], tp::VX = work_[1];
      tp::RJAC = rjac_;
    }
  }
  model_guard(const model_guard&) = delete;
  model_guard& operator=(const model_guard&) = delete;

 private:
  strfac_test::model_guard base_;  // constructed first: allocates the work arrays when needed
  std::tuple<int, float> scalars_;
  std::tuple<tp::tarray<1>, tp::iarray<1>, tp::rarray<2>, tp::iarray<2>, tp::rarray<1>, tp::rarray<1>, tp::rarray<1>>
      lin_;
  std::tuple<tp::iarray<1>, tp::iarray<1>, tp::iarray<1>, tp::iarray<1>, tp::iarray<1>, tp::iarray<1>, tp::iarray<1>>
      counts_;
  std::tuple<tp::iarray<3>, tp::iarray<2>, tp::rarray<3>, tp::rarray<2>, tp::rarray<2>, tp::rarray<2>> dist_;
  std::tuple<tp::iarray<3>, tp::iarray<3>, tp::rarray<3>, tp::rarray<2>, tp::rarray<2>, tp::rarray<2>> ang_;
  std::tuple<tp::tarray<2>, tp::rarray<2>, tp::rarray<2>> mom_;
  std::tuple<tp::rarray<1>, tp::rarray<1>, tp::rarray<1>, tp::rarray<1>, tp::rarray<1>, tp::rarray<1>> stats_;
  std::tuple<tp::iarray<1>, tp::iarray<1>, tp::tarray<1>, tp::rarray<3>, tp::iarray<3>, tp::rarray<3>, tp::iarray<3>,
             tp::iarray<1>, tp::iarray<2>, tp::iarray<2>>
      waves_;
  crystlib::farray<crystlib::crystal_types::Cell_Type, 1> cellp_;
  std::vector<tp::rarray<1>> work_;
  tp::rarray<2> rjac_;
};

// Sets the cell of phase ph (lengths and angles only: what the restraints
// and the displacement waves read).
inline void set_cell(int ph, float a, float b, float c, float al, float be, float ga) {
  auto& cl = tp::cellp(ph);
  cl.cell = {a, b, c};
  cl.ang = {al, be, ga};
}

// Clears the normal equations of the first n parameters.
inline void clear_normal(int n) {
  for (int i = 1; i <= n; ++i) {
    tp::VX(i) = 0.0f;
    for (int j = 1; j <= n; ++j) tp::RJAC(i, j) = 0.0f;
  }
}

}  // namespace restraints_test
