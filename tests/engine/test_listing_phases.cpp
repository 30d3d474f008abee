// Golden listings of the phase sections of the first listing: an X-ray
// constant-wavelength run, a neutron time-of-flight run, a magnetic phase and
// a run of two phases in two patterns.
#include <gtest/gtest.h>

#include <filesystem>

#include "crystlib/program_stop.h"
#include "engine/freflect.h"
#include "engine/fwrite_out_ph.h"
#include "engine/dfinou.h"
#include "engine/zv_pcr.h"
#include "test_listing_phases_support.h"

namespace listing_phases_test {
namespace {

// Rows r0+1..r0+n of pattern p: indices, multiplicity, width, position and
// Lorentz factor, the phase's count of rows set.
void set_reflections(int n, int p, int r0, int count, float pos0) {
  tp::Num_refl(n, p) = count;
  for (int i = 1; i <= count; ++i) {
    const int r = r0 + i;
    tp::IREFS(r, p) = engine::reflections_mod::code_reflection(n, 1, i % 4, (i / 4) % 3, -(i % 3));
    tp::MLT(r, p) = 2 * (i % 3) + 2;
    tp::REFS(r, 1, p) = 0.1f + 0.001f * static_cast<float>(i);
    tp::REFS(r, 2, p) = pos0 + 0.5f * static_cast<float>(i);
    tp::REFS(r, 3, p) = 10.0f / static_cast<float>(i);
    tp::HALFL(r, p) = 0.05f;
    tp::HALFG(r, p) = 0.07f;
    tp::GAM(r, p) = 0.4f;
  }
}

// Every part of the phase block of phase n before the reflection builders,
// then the listing of the rows already in place.
void phase_block(int n) {
  wo::IPH = n;
  wo::write_phase_header(n);
  wo::write_phase_atoms(n);
  wo::write_phase_patterns(n);
  wo::write_phase_kvectors(n);
  for (int p = 1; p <= tp::N_PATT; ++p)
    if (tp::JCONTR(n, p) != 0) wo::finish_phase_list(n, p);
}

using PhaseGolden = ListingTest;

TEST_F(PhaseGolden, XrayConstantWavelengthNuclearPhase) {
  tp::JOBTYP(1) = 0;
  tp::NPROF(1) = 5;
  tp::LST1(1) = 1;
  tp::JSY = 1;
  tp::Automatic = true;
  set_phase(1, "F m -3 m", 5.6402f, 5.6402f, 5.6402f, 90.f, 90.f, 90.f, 2, "Sodium chloride");
  tp::JTYP(1, 1) = 0;
  tp::NPRO(1, 1) = 5;
  tp::PREF(1, 3, 1, 1) = 1.0f;
  // Occupancies as the control file gives them: m/M for a full site.
  set_atom(1, "Na", "NA+", 0.f, 0.f, 0.f, 0.8f, 4.0f / 192.0f);
  set_atom(2, "Cl", "CL-", 0.5f, 0.5f, 0.5f, 0.9f, 4.0f / 192.0f);
  tp::A(1, 4) = 21.0f;
  tp::A(2, 4) = 31.0f;
  tp::PAR(1, 1, 1) = 0.0123f;
  tp::PAR(1, 3, 1) = 0.0041f;
  tp::PAR(1, 4, 1) = -0.0076f;
  tp::PAR(1, 5, 1) = 0.0063f;
  tp::PAR(1, 17, 1) = 0.45f;
  set_reflections(1, 1, 0, 5, 27.0f);
  phase_block(1);
  crystlib::units::close_all();
  expect_golden("t.out", "phases_xray_cw.out");
  expect_golden("t.sum", "phases_xray_cw.sum");
  expect_golden("t.sym", "phases_xray_cw.sym");
  // Fm-3m: 192 operators over 4 sites of the first atom; the cell content
  // counts 4 Na and 4 Cl; ATZ is computed (the file gives none).
  EXPECT_EQ(tp::multipl(1), 4);
  EXPECT_NEAR(tp::ATZ(1), 4.0f * (22.98977f + 35.453f), 0.05f);
  // The L-factor column holds the multiplicity after the listing.
  EXPECT_FLOAT_EQ(tp::REFS(1, 3, 1), 10.0f * 4.0f);
}

TEST_F(PhaseGolden, NeutronTimeOfFlightHexagonalPhase) {
  tp::JOBTYP(1) = -1;
  tp::IXUNIT(1) = 1;
  tp::NPROF(1) = 9;
  tp::LST1(1) = 1;
  set_phase(1, "P 63/m m c", 3.2094f, 3.2094f, 5.2108f, 90.f, 90.f, 120.f, 1, "Magnesium");
  tp::JTYP(1, 1) = -1;
  tp::NPRO(1, 1) = 10;
  set_atom(1, "Mg", "MG", 1.0f / 3.0f, 2.0f / 3.0f, 0.25f, 0.0f, 2.0f / 24.0f, 2);
  for (int j = 13; j <= 18; ++j) tp::XL(1, j) = 0.001f * static_cast<float>(j - 12);
  tp::A(1, 13) = 41.0f;
  tp::PAR(1, 1, 1) = 12.5f;
  tp::PAR(1, 3, 1) = 25.0f;
  tp::PAR(1, 14, 1) = 0.04f;
  tp::PAR(1, 60, 1) = 0.1f;
  tp::ATZ(1) = 48.61f;
  set_reflections(1, 1, 0, 3, 9000.0f);
  phase_block(1);
  crystlib::units::close_all();
  expect_golden("t.out", "phases_neutron_tof.out");
  EXPECT_EQ(tp::multipl(1), 2);
  EXPECT_FLOAT_EQ(tp::ATZ(1), 48.61f) << "a given ATZ of 2 or more is kept";
}

TEST_F(PhaseGolden, MagneticPhaseWithDomainsVectorAndConstraints) {
  tp::JOBTYP(1) = 1;
  tp::NPROF(1) = 5;
  tp::LST1(1) = 1;
  set_phase(1, "P -1", 4.0f, 5.0f, 6.0f, 90.f, 95.f, 90.f, 1, "Magnetic cell of FeX");
  tp::JBT(1) = 1;
  tp::JTYP(1, 1) = 1;
  tp::NPRO(1, 1) = 5;
  tp::NVK(1) = 1;
  tp::PVK(1, 1, 1) = 0.5f;
  tp::PVK(1, 1, 3) = 0.5f;
  tp::AVK(1, 1, 1) = 51.0f;
  tp::NMAGR(1) = 1;
  tp::MVEC(1, 1, 1) = 1;
  tp::PMAG(1, 1, 1) = 0.25f;
  tp::INV_TEMP(1, 2) = 1;  // after the one operator of the reduced set
  tp::NMAGC(1) = 1;
  tp::CMATOM(1, 1) = "Fe";
  tp::SMO(1, 1) = 4.2f;
  tp::SSMO(1, 1) = 0.01f;
  tp::MagDom_set(1) = 1;
  tp::MagDom(1).nd = 2;
  tp::MagDom(1).pop(1, 1) = 0.6f;
  tp::MagDom(1).pop(1, 2) = 0.4f;
  tp::MagDom(1).cpop(1, 1) = 61.0f;
  for (int i = 1; i <= 3; ++i) {
    tp::MagDom(1).dmat(i, i, 1) = 1;
    tp::MagDom(1).dmat(i, i, 2) = -1;
  }
  set_atom(1, "Fe1", "MFE3", 0.1f, 0.2f, 0.3f, 0.5f, 1.0f, 1);
  tp::IMAGR(1) = 1;
  tp::IKV(1) = 1;
  tp::XL(1, 6) = 3.5f;
  tp::XL(1, 8) = 1.0f;
  tp::A(1, 6) = 71.0f;
  set_reflections(1, 1, 0, 2, 10.0f);
  tp::IHKL(2, 1) = 1;
  phase_block(1);
  crystlib::units::close_all();
  expect_golden("t.out", "phases_magnetic.out");
  expect_golden("t.sum", "phases_magnetic.sum");
  EXPECT_EQ(tp::MAG_MOD(1, 1, 2), 1) << "the vector of the magnetic atom is marked used";
  EXPECT_EQ(tp::k_equiv_minus_k(1, 1), 1) << "(1/2 0 1/2) is equivalent to its opposite";
}

TEST_F(PhaseGolden, TwoPhasesInTwoPatterns) {
  reset_model(2, 2);
  open_units();
  for (int p = 1; p <= 2; ++p) {
    tp::JOBTYP(p) = 0;
    tp::NPROF(p) = 7;
    tp::LST1(p) = 1;
  }
  set_phase(1, "P m -3 m", 4.0f, 4.0f, 4.0f, 90.f, 90.f, 90.f, 1, "Cubic phase");
  set_atom(1, "Cu", "CU", 0.f, 0.f, 0.f, 0.5f, 1.0f / 48.0f);
  set_phase(2, "P 1 21/c 1", 5.0f, 6.0f, 7.0f, 90.f, 100.f, 90.f, 0, "Profile matching phase");
  tp::JBT(2) = 2;
  tp::APAR(2, 1, 1) = 11.0f;  // refined scale of a fixed-scale phase: reset
  tp::ISHIF(2) = -2;
  tp::SHFT(1, 2, 2) = 1;
  tp::SHFT(4, 2, 2) = 2;
  for (int n = 1; n <= 2; ++n)
    for (int p = 1; p <= 2; ++p) {
      tp::NPRO(n, p) = n == 1 ? 7 : 5;
      tp::JTYP(n, p) = p == 2 ? 1 : 0;
    }
  tp::JCONTR(2, 1) = 0;
  tp::PAR(1, 15, 1) = -0.01f;
  tp::PAR(1, 16, 1) = 0.02f;
  set_reflections(1, 1, 0, 4, 20.0f);
  set_reflections(1, 2, 0, 4, 20.0f);
  set_reflections(2, 2, 4, 3, 30.0f);
  phase_block(1);
  phase_block(2);
  crystlib::units::close_all();
  expect_golden("t.out", "phases_two_phases.out");
  expect_golden("t.sum", "phases_two_phases.sum");
  EXPECT_EQ(tp::APAR(2, 1, 2), 0.0f);
  EXPECT_FLOAT_EQ(tp::PAR(1, 15, 1), 0.001f) << "negative X of profile 7 fixed";
  EXPECT_FLOAT_EQ(tp::PAR(1, 16, 1), 0.02f);
  EXPECT_EQ(tp::n_shift_general(2), 1) << "of the conditions (0 0 0) and (1 0 0) the first is general";
  EXPECT_EQ(tp::divergence_check, 0) << "a fixed-scale profile-matching phase clears it";
}


TEST_F(PhaseGolden, CrystalMagneticMultipoleAndRigidBodyPhases) {
  reset_model(1, 2);
  open_units();
  tp::JOBTYP(1) = 1;
  tp::NPROF(1) = 5;
  tp::JSY = 1;
  set_phase(1, "P 1", 5.0f, 5.0f, 5.0f, 90.f, 90.f, 90.f, 2, "Crystal and magnetic");
  tp::JBT(1) = 10;
  tp::JTYP(1, 1) = 1;
  tp::NPRO(1, 1) = 5;
  set_atom(1, "Ni1", "MULT", 0.1f, 0.2f, 0.3f, 0.4f, 1.0f, 5);
  tp::IMAGR(1) = 1;
  tp::IKV(1) = 1;
  tp::sp_pointers(1) = 1;
  for (int j = 13; j <= 53; ++j) tp::XL(1, j) = 0.01f * static_cast<float>(j);
  for (int i = 1; i <= 6; ++i) tp::den_nlm(1).nl(i) = i;
  tp::den_nlm(1).phi = 30.0f;
  tp::den_nlm(1).u(3) = 1.0f;
  set_atom(2, "O1", "O", 0.5f, 0.5f, 0.5f, 0.6f, 1.0f, 3);
  tp::XL(2, 6) = 1.5f;
  tp::A(2, 6) = 11.0f;
  set_phase(2, "P 1", 6.0f, 6.0f, 6.0f, 90.f, 90.f, 90.f, 2, "Rigid groups");
  tp::JBT(2) = 4;
  tp::JTYP(2, 1) = 1;
  tp::NPRO(2, 1) = 5;
  tp::LAYERT(2) = 3;
  set_atom(3, "C1", "C", 0.1f, 0.1f, 0.1f, 1.0f, 1.0f);
  tp::XL(3, 6) = 1.0f;   // a group atom
  tp::IKV(3) = 1;        // DEG: its angles are given in degrees
  tp::IMAGR(3) = 0;      // KIND: spherical coordinates
  tp::XL(3, 7) = 90.0f;  // Theta_RGB in degrees
  tp::XL(3, 10) = 45.0f;
  tp::XL(3, 14) = 3.0f;  // Zo_RGB in angstroms
  set_atom(4, "H", "H", 0.2f, 0.2f, 0.2f, 1.5f, 1.0f);
  phase_block(1);
  phase_block(2);
  crystlib::units::close_all();
  expect_golden("t.out", "phases_crystal_magnetic_rigid.out");
  expect_golden("t.sym", "phases_crystal_magnetic_rigid.sym");
  // The angles of a group atom are converted after they are listed; the
  // group origin of a layered rigid-body phase becomes a fraction.
  EXPECT_FLOAT_EQ(tp::XL(3, 7), 90.0f * 0.017453292f);
  EXPECT_FLOAT_EQ(tp::XL(3, 10), 45.0f * 0.017453292f);
  EXPECT_FLOAT_EQ(tp::XL(3, 14), 0.5f);
  EXPECT_FLOAT_EQ(tp::XL(4, 3), 0.2f) << "an atom outside a group keeps its coordinates";
  EXPECT_NEAR(tp::den_nlm(1).mat(1, 2), 0.5f, 1e-6f) << "rotation by -30 degrees about z";
}

}  // namespace
}  // namespace listing_phases_test

namespace listing_phases_test {
namespace {

// The phase sections of jobs read by the control-file reader: two phases (a
// cubic carbide and a hexagonal metal) in one X-ray pattern; phases given by
// operators with magnetic matrices and by basis functions; every kind of
// atom line.
TEST_F(PhaseGolden, PhasesReadFromTheControlFile) {
  namespace fs = std::filesystem;
  for (const char* code : {"sic_zn_example", "operators_magnetic_multi", "atom_kinds_single"}) {
    SCOPED_TRACE(code);
    crystlib::units::close_all();
    reset_model(1, 1);
    const std::string pcr = std::string(code) + ".pcr";
    fs::copy_file(std::string(TEST_DATA_DIR) + "/engine/pcr/" + pcr, pcr, fs::copy_options::overwrite_existing);
    engine::tessival_inout::FILENAM = code;
    for (int p = 1; p <= tp::NPATT; ++p) engine::tessival_inout::FILEDAT(p) = code;
    // The reader's console warnings go to a file of the scratch directory.
    crystlib::units::open_unit(34, "console.txt", "replace");
    engine::tessival_inout::LOGFIL = 34;
    ASSERT_EQ(crystlib::units::open_unit(1, pcr, "old", "rewind", "read"), 0);
    engine::read_pcr_mod::read_pcr();
    engine::tessival_inout::LOGFIL = 6;
    crystlib::units::close_unit(1);
    ASSERT_EQ(crystlib::string_utilities::iErr_fmt, 0);
    open_units();
    tp::JSY = 1;
    for (int n = 1; n <= tp::NPHASE; ++n) phase_block(n);
    crystlib::units::close_all();
    const std::string golden = std::string("phases_reader_") + code;
    expect_golden("t.out", golden + ".out");
    expect_golden("t.sum", golden + ".sum");
    expect_golden("t.sym", golden + ".sym");
  }
}

}  // namespace
}  // namespace listing_phases_test
