// Support of the structure-factor, scattering and agreement-factor tests: a
// guard that saves the parts of the parameter model these tests change and
// puts them back, the phase set-up from the committed structure-factor
// fixture, and the console sent to a scratch file.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "crystlib/otl_symmetry.h"
#include "crystlib/units.h"
#include "engine/afpd_par.h"
#include "test_work_arrays.h"

namespace strfac_test {

namespace tp = engine::tessival_params;
namespace fs = std::filesystem;

// Saves every model item the tests set and restores it on destruction.
class model_guard {
 public:
  // The initializer list copies the whole model before the body runs, so the body may raise N_PATT
  // or reallocate without losing the caller's values. A guard must therefore exist before the
  // test's first change to the model.
  model_guard()
      : scalars_(tp::MAXS, tp::ICRYG, tp::JCIL, tp::N_PATT, tp::NPHASE),
        XL_(tp::XL), A_(tp::A), LP_(tp::LP), ISAP_(tp::ISAP), N_T_(tp::N_T), NTYP_(tp::NTYP), ATEXT_(tp::ATEXT),
        PTR_(tp::PTR), AC_(tp::AC), STAR_(tp::STAR), DFP_(tp::DFP), DFPP_(tp::DFPP), NPSC_(tp::NPSC), NAM_(tp::NAM),
        ITY_(tp::ITY), MFormF_(tp::MFormF), NSCAT_(tp::NSCAT), IVEC_(tp::IVEC), TR_(tp::TR), MLTG_(tp::MLTG),
        ICET_(tp::ICET), FLAT_(tp::FLAT), NLATTI_(tp::NLATTI), JTYP_(tp::JTYP), IRF_(tp::IRF), IPOW_(tp::IPOW),
        JFOU_(tp::JFOU), NATOM_(tp::NATOM), JBT_(tp::JBT), species_count_(tp::species_count),
        phase_nobjects_(tp::phase_nobjects) {
    // Work arrays of the standard dimensions: an earlier test may have left
    // smaller ones, which the parameter numbers here would run past.
    dims_ = {tp::MaxPOINT, tp::MaxREFLT, tp::MaxPARAM, tp::MaxOVERL};
    const bool standard = tp::MaxPOINT >= tp::MaxPOINT_std && tp::MaxREFLT >= tp::MaxREFLT_std &&
                          tp::MaxPARAM >= tp::MaxPARAM_std && tp::MaxOVERL >= tp::MaxOVERL_std;
    // Fresh work arrays are made when none exist, when they cover no pattern, or when just one of
    // the four dimensions is below its standard. Otherwise the existing arrays stay in use and
    // only their contents are saved.
    allocated_here_ = !tp::arrays_allocated || tp::N_PATT_allocated < 1 || !standard;
    if (allocated_here_) {
      saved_memo_ = tp::memo;
      if (tp::arrays_allocated) tp::deallocate_all();
      test_work_arrays::standard_dimensions();
      // Allocation needs room for at least one pattern. The caller's count is already in scalars_,
      // so raising it here is undone by the destructor.
      if (tp::N_PATT < 1) tp::N_PATT = 1;
      tp::allocate_arrays();
    }
    // These copies are taken after any reallocation, and the destructor reads them only if the
    // arrays were not replaced. The order ASFA, BSFA, PHASEN, CORR is repeated there by index.
    work_ = {tp::ASFA, tp::BSFA, tp::PHASEN, tp::CORR};
    deriv_ = tp::DERIV;
  }
  // Scalars and model tables are put back in either case; the work arrays depend on
  // allocated_here_. Arrays made by the constructor are released and the earlier ones are not
  // rebuilt, so code that follows must allocate its own.
  ~model_guard() {
    std::tie(tp::MAXS, tp::ICRYG, tp::JCIL, tp::N_PATT, tp::NPHASE) = scalars_;
    tp::XL = XL_, tp::A = A_, tp::LP = LP_, tp::ISAP = ISAP_, tp::N_T = N_T_, tp::NTYP = NTYP_, tp::ATEXT = ATEXT_;
    tp::PTR = PTR_, tp::AC = AC_, tp::STAR = STAR_, tp::DFP = DFP_, tp::DFPP = DFPP_, tp::NPSC = NPSC_;
    tp::NAM = NAM_, tp::ITY = ITY_, tp::MFormF = MFormF_, tp::NSCAT = NSCAT_, tp::IVEC = IVEC_, tp::TR = TR_;
    tp::MLTG = MLTG_, tp::ICET = ICET_, tp::FLAT = FLAT_, tp::NLATTI = NLATTI_, tp::JTYP = JTYP_, tp::IRF = IRF_;
    tp::IPOW = IPOW_, tp::JFOU = JFOU_, tp::NATOM = NATOM_, tp::JBT = JBT_, tp::species_count = species_count_;
    tp::phase_nobjects = phase_nobjects_;
    if (allocated_here_) {
      tp::deallocate_all();
      tp::memo = saved_memo_;
      // The dimensions go back only after the release, so they keep describing the arrays for as
      // long as those exist.
      std::tie(tp::MaxPOINT, tp::MaxREFLT, tp::MaxPARAM, tp::MaxOVERL) = dims_;
    } else {
      tp::ASFA = work_[0], tp::BSFA = work_[1], tp::PHASEN = work_[2], tp::CORR = work_[3];
      tp::DERIV = deriv_;
    }
  }
  // A copy would restore the model, and possibly release the work arrays, a second time.
  model_guard(const model_guard&) = delete;
  model_guard& operator=(const model_guard&) = delete;

 private:
  // MAXS, ICRYG, JCIL, N_PATT, NPHASE: all are int, so a different order in the constructor or in
  // std::tie would compile and swap values silently.
  std::tuple<int, int, int, int, int> scalars_;
  std::tuple<int, int, int, int> dims_;
  tp::rarray<2> XL_, A_;
  tp::iarray<2> LP_, ISAP_;
  tp::iarray<1> N_T_;
  tp::tarray<1> NTYP_, ATEXT_;
  tp::iarray<3> PTR_;
  tp::rarray<3> AC_, STAR_;
  tp::rarray<2> DFP_, DFPP_;
  tp::iarray<2> NPSC_;
  tp::tarray<2> NAM_;
  tp::iarray<2> ITY_;
  tp::iarray<1> MFormF_, NSCAT_;
  tp::iarray<2> IVEC_;
  tp::rarray<3> TR_;
  tp::iarray<1> MLTG_, ICET_;
  tp::rarray<1> FLAT_;
  tp::iarray<1> NLATTI_;
  tp::iarray<2> JTYP_, IRF_;
  tp::iarray<1> IPOW_, JFOU_, NATOM_, JBT_, species_count_, phase_nobjects_;
  std::vector<tp::rarray<2>> work_;
  tp::rarray<1> deriv_;
  // Selects the destructor's branch: release the arrays, or write the saved contents back into
  // them.
  bool allocated_here_ = false;
  long long saved_memo_ = 0;
};

// One block of the structure-factor fixture.
struct fixture_block {
  std::string name;
  float cell[6] = {};  // a, b, c, alpha, beta, gamma
  bool anomalous = false;
  int cen = 1, mult = 1;
  struct op_t {
    crystlib::mat3i R{};
    float t[3];
  };
  std::vector<op_t> ops;
  struct species_t {
    std::string label;
    // Entries 0, 2, 4, 6 and the constant in entry 8 are the ones load_phase adds up for the tenth
    // coefficient.
    float coef[9];
    float fp, fpp;
  };
  std::vector<species_t> species;
  struct atom_t {
    std::string label, species;
    float v[11];  // x y z biso occ b11 b22 b33 b12 b13 b23
  };
  std::vector<atom_t> atoms;
  struct refl_t {
    int h[3];
    double stl2, f2p, f2m;
  };
  std::vector<refl_t> refl;
};

// Each line starts with a key that says how to read the rest; lines with other keys are skipped.
// Data collect in b and reach the result only at "end", so a block without that line is lost. A
// file that can't be opened gives an empty vector, not an error.
inline std::vector<fixture_block> read_fixture(const std::string& file = "/engine/strfac/structure_factors.txt") {
  std::ifstream in(std::string(TEST_DATA_DIR) + file);
  std::vector<fixture_block> blocks;
  fixture_block b;
  for (std::string line; std::getline(in, line);) {
    std::istringstream s(line);
    std::string key;
    s >> key;
    if (key == "structure") {
      // Starting from a fresh block keeps the operators, species, atoms and reflections of the
      // previous one from carrying over.
      b = fixture_block{};
      std::string w;
      int an = 0;
      // w only swallows the two words that stand before the anomalous flag and before cen.
      s >> b.name >> w >> an >> w >> b.cen;
      b.anomalous = an != 0;
    } else if (key == "cell") {
      for (float& c : b.cell) s >> c;
    } else if (key == "mult") {
      s >> b.mult;
    } else if (key == "op") {
      fixture_block::op_t o;
      for (int i = 1; i <= 3; ++i)
        for (int j = 1; j <= 3; ++j) s >> o.R(i, j);
      s >> o.t[0] >> o.t[1] >> o.t[2];
      b.ops.push_back(o);
    } else if (key == "species") {
      fixture_block::species_t sp;
      s >> sp.label;
      for (float& c : sp.coef) s >> c;
      s >> sp.fp >> sp.fpp;
      b.species.push_back(sp);
    } else if (key == "atom") {
      fixture_block::atom_t a;
      s >> a.label >> a.species;
      for (float& v : a.v) s >> v;
      b.atoms.push_back(a);
    } else if (key == "refl") {
      fixture_block::refl_t r;
      s >> r.h[0] >> r.h[1] >> r.h[2] >> r.stl2 >> r.f2p >> r.f2m;
      b.refl.push_back(r);
    } else if (key == "end") {
      blocks.push_back(b);
    }
  }
  return blocks;
}

// Puts the block's phase in the model as phase 1 of pattern 1, with
// atom_offset atoms of earlier phases before it.
inline void load_phase(const fixture_block& b, int atom_offset = 0) {
  tp::NPHASE = 1;
  tp::MLTG(1) = static_cast<int>(b.ops.size());
  tp::ICET(1) = b.cen;
  tp::FLAT(1) = static_cast<float>(b.mult);
  // A multiplicity of 2, for example, gives FLAT 2 and NLATTI 4.
  tp::NLATTI(1) = b.mult * b.mult;
  for (size_t k = 0; k < b.ops.size(); ++k) {
    // The model holds the rotation as the number searchop returns for the matrix; the translation
    // goes to TR under the same operator index.
    tp::IVEC(1, static_cast<int>(k) + 1) = crystlib::crystallographic_symmetry::searchop(b.ops[k].R, 1, 36);
    for (int i = 1; i <= 3; ++i) tp::TR(1, static_cast<int>(k) + 1, i) = b.ops[k].t[i - 1];
  }
  tp::NSCAT(1) = 0;
  for (size_t s = 0; s < b.species.size(); ++s) {
    const int k = static_cast<int>(s) + 1;
    tp::NAM(k, 1) = b.species[s].label;
    // Clearing all N_FORM coefficients first removes what an earlier phase left beyond the ones
    // set below.
    for (int m = 1; m <= tp::N_FORM; ++m) tp::AC(m, k, 1) = 0.0f;
    float f0 = b.species[s].coef[8];
    for (int m = 1; m <= 9; ++m) tp::AC(m, k, 1) = b.species[s].coef[m - 1];
    // With entries 0, 2, 4, 6 equal to 6, 3, 2, 2 and a constant of 1, coefficient 10 becomes 14.
    for (int m = 0; m < 4; ++m) f0 += b.species[s].coef[2 * m];
    tp::AC(10, k, 1) = f0;
    tp::NPSC(k, 1) = 0;
    tp::DFP(k, 1) = b.species[s].fp;
    tp::DFPP(k, 1) = b.species[s].fpp;
  }
  tp::species_count(1) = static_cast<int>(b.species.size());
  // Counts this block's atoms only. With atom_offset 3 and two atoms, rows 4 and 5 are filled,
  // NATOM is 2, and rows 1 to 3 are left as they were.
  tp::NATOM(1) = static_cast<int>(b.atoms.size());
  for (size_t a = 0; a < b.atoms.size(); ++a) {
    const int j = atom_offset + static_cast<int>(a) + 1;
    // Zero in LP means that no slot of the atom is refined; tests assign parameter numbers after
    // loading.
    for (int m = 1; m <= tp::NAT_P; ++m) tp::XL(j, m) = 0.0f, tp::LP(j, m) = 0, tp::A(j, m) = 0.0f;
    const float* v = b.atoms[a].v;
    for (int m = 0; m < 5; ++m) tp::XL(j, m + 1) = v[m];
    // The six anisotropic values go to slots 13 to 18, so v[5] (b11) lands in 13 and v[10] (b23)
    // in 18; slots 6 to 12 stay zero.
    for (int m = 0; m < 6; ++m) tp::XL(j, 13 + m) = v[5 + m];
    tp::ISAP(j, 1) = tp::ISAP(j, 2) = 0;
    tp::N_T(j) = 2;
    tp::ATEXT(j) = b.atoms[a].label;
    tp::NTYP(j) = b.atoms[a].species;
    // Stays 0 if no species label matches; if a label occurs twice, the last one wins.
    int k = 0;
    for (size_t s = 0; s < b.species.size(); ++s)
      if (b.species[s].label == b.atoms[a].species) k = static_cast<int>(s) + 1;
    tp::PTR(j, 1, 1) = k;
  }
  tp::JTYP(1, 1) = 0;
  tp::IRF(1, 1) = 0;
  tp::IPOW(1) = 0;
  tp::JFOU(1) = 0;
  tp::JCIL = 0;
  // No refined parameters after loading, so a test that wants derivatives must set MAXS
  // afterwards.
  tp::MAXS = 0;
  tp::ICRYG = 0;
}

// A scratch directory, current while it lives, with the listing (unit 7) and
// the console (unit 6) sent to files in it.
class scratch_listing {
 public:
  // The process number keeps test programs running at the same time apart, and name separates the
  // fixtures within one. The directory must be current before unit 7 is opened, because the file
  // names are relative.
  explicit scratch_listing(const std::string& name)
      : old_(fs::current_path()), dir_(fs::temp_directory_path() / ("engine_strfac_" + std::to_string(::getpid()) + "_" + name)) {
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    fs::current_path(dir_);
    crystlib::units::open_unit(7, "listing.out", "replace");
    crystlib::units::redirect_standard(6, "console.txt");
  }
  // The units are closed and the old directory made current again before the scratch one is
  // deleted. The error_code form keeps a failed deletion from throwing out of the destructor.
  ~scratch_listing() {
    crystlib::units::close_all();
    crystlib::units::redirect_standard(6, "");
    fs::current_path(old_);
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }
  // The flush brings buffered output to disk, since read() opens the file separately. It can be
  // called repeatedly while the unit stays open.
  std::string listing() {
    crystlib::units::flush_unit(7);
    return read("listing.out");
  }
  std::string console() {
    crystlib::units::flush_unit(6);
    return read("console.txt");
  }

 private:
  // Resolves n against the current directory, so it works only while the scratch directory is
  // current; a missing file reads as an empty string.
  static std::string read(const char* n) {
    std::ifstream in(n);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  fs::path old_, dir_;
};

}  // namespace strfac_test
