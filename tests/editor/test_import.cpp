// New models from structure files: the keyword structure file and the CIF
// (against the cctbx/gemmi reference of the library's CIF fixtures), each
// saved and read back by the engine's reader.
#include <fstream>
#include <functional>
#include <iterator>
#include <sstream>

#include "crystlib/ftext.h"
#include "dialogs_support.h"
#include "editor/scrivel_import.h"
#include "editor/scrivel_main.h"
#include "editor/scrivel_irf.h"
#include "editor/scrivel_refine.h"
#include "editor/scrivel_template.h"
#include "crystlib/otl_symmetry_build.h"
#include "engine/afpd_par.h"

namespace {

using namespace dialogs_test;

struct Import : Dialogs {
  fs::path write(const std::string& name, const std::string& text) {
    const fs::path p = dir.path() / name;
    std::ofstream(p) << text;
    return p;
  }
};

// A line longer than the reader takes is cut between letters: a letter of
// several bytes across the limit is left out whole from the title.
TEST_F(Import, ALongTitleIsCutBetweenLetters) {
  fs::current_path(dir.path());
  struct row {
    std::string title, kept;
  };
  for (const row& r : {row{std::string(73, 'x') + "\xc3\xa9", "COMM " + std::string(73, 'x')},
                       row{std::string(72, 'x') + "\xe2\x82\xac", "COMM " + std::string(72, 'x')},
                       row{std::string(71, 'x') + "\xe2\x82\xac", "COMM " + std::string(71, 'x') + "\xe2\x82\xac"}}) {
    ASSERT_TRUE(si::read_asciifile(write("t.str", "title " + r.title + "\ncell 5 5 5 90 90 90\n").string()));
    EXPECT_EQ(crystlib::rtrim(tp::TITLE), r.kept);
  }
}

TEST_F(Import, KeywordFileTitleCellAndAtoms) {
  fs::current_path(dir.path());
  ASSERT_TRUE(si::read_asciifile(write("t.str", "title Test\ncell 5 5 5 90 90 90\n").string()));
  EXPECT_EQ(crystlib::rtrim(tp::TITLE), "COMM Test");
  EXPECT_FLOAT_EQ(tp::SAVEC(1, 1, 1), 5.0f);
  EXPECT_FLOAT_EQ(tp::SAVEC(1, 6, 1), 90.0f);
  EXPECT_EQ(crystlib::trim(tp::SYMB(1)), "");
  EXPECT_EQ(tp::NATOM(1), 0);
  EXPECT_EQ(tp::NPHASE, 1);
  EXPECT_EQ(tp::N_PATT, 1);
  EXPECT_EQ(tp::JCONTR(1, 1), 1);

  const std::string atoms =
      "! a comment line\nspgr P m -3 m\nATOM Oxygen12 O 0.1 0.2 0.3\n ! atom Fe1 Fe 0 0 0 0.3\n"
      "atom Fe1 Fe 0.0 0.0 0.0 0.35\natom Ni1 Ni 0.5 0.5 0.5 0.4 0.25 9 9\natom Short X 0.1 0.2\ncell 4 4 4 90 90 90\n";
  ASSERT_TRUE(si::read_asciifile(write("a.str", atoms).string()));
  EXPECT_EQ(crystlib::rtrim(tp::TITLE), "COMM");
  EXPECT_EQ(crystlib::trim(tp::SYMB(1)), "P m -3 m");
  ASSERT_EQ(tp::NATOM(1), 3);
  EXPECT_EQ(crystlib::rtrim(tp::ATEXT(1)), "Oxyg");
  EXPECT_EQ(crystlib::rtrim(tp::NTYP(1)), "O");
  EXPECT_FLOAT_EQ(tp::XL(1, 3), 0.3f);
  EXPECT_FLOAT_EQ(tp::XL(1, 4), 1.0f);
  EXPECT_FLOAT_EQ(tp::XL(1, 5), 1.0f);
  EXPECT_FLOAT_EQ(tp::XL(2, 4), 0.35f);
  EXPECT_FLOAT_EQ(tp::XL(2, 5), 1.0f);
  EXPECT_FLOAT_EQ(tp::XL(3, 5), 0.25f);
  ti::FILENAM = (dir.path() / "a").string();
  save_and_reread();
  EXPECT_EQ(tp::NATOM(1), 3);
  EXPECT_FLOAT_EQ(tp::XL(3, 5), 0.25f);
}

// The pattern of a model made from a structure file takes part in the
// refinement: a value marked for refinement gets its number when the model is
// saved (the pattern was left out of it where no file read before had put it
// in, and every code of the new model was dropped at the save).
TEST_F(Import, TheNewModelsPatternIsRefined) {
  fs::current_path(dir.path());
  for (int i = 1; i <= tp::NPATT; ++i) tp::AFFpat(i) = 0;  // slots no file has set
  ASSERT_TRUE(si::read_asciifile(write("t.str", "title Test\ncell 5 5 5 90 90 90\nspgr P m -3 m\natom Fe1 Fe 0 0 0\n").string()));
  EXPECT_EQ(tp::AFFpat(1), 1);
  tp::APAR(1, 1, 1) = 1.0f;  // the scale's Ref box ticked
  const std::string text = saved_text();
  EXPECT_NE(text.find("       1    !Number of refined parameters"), std::string::npos) << text;
}

TEST_F(Import, KeywordFileRefusals) {
  fs::current_path(dir.path());
  script::add_answers({"ok"});
  EXPECT_FALSE(si::read_asciifile(write("five.str", "cell 5 5 5 90 90\n").string()));
  EXPECT_TRUE(logged("Cannot read Cell parameters!"));
  script::add_answers({"ok"});
  EXPECT_FALSE(si::read_asciifile(write("none.str", "title only\n").string()));
  script::add_answers({"ok"});
  EXPECT_FALSE(si::read_asciifile((dir.path() / "missing.str").string()));
  EXPECT_TRUE(logged("No lines could be read"));
  // A cell or an atom the model cannot hold refuses the file, whatever the
  // rest of it; the atom is named by its line.
  const struct {
    const char* text;
    const char* message;
  } refused[] = {
      {"cell 5 5 0 90 90 90\n", "Cannot read Cell parameters!"},
      {"cell 5 5 5 90 180 90\n", "Cannot read Cell parameters!"},
      {"cell nan 5 5 90 90 90\n", "Cannot read Cell parameters!"},
      {"cell 5 5 5 90 90 -inf\n", "Cannot read Cell parameters!"},
      {"cell 0.71 4.9 4.9 5.4 90 120\n", "Cannot read Cell parameters!"},
      {"cell 1e-30 5 5 90 90 90\n", "Cannot read Cell parameters!"},
      {"cell 5 5 5 90 90 90\natom C1 C 0.1 0.2 0.3\natom C2 C 0.1 1e4 0.3\n", "The atom of line 3 of "},
      {"cell 5 5 5 90 90 90\n\natom C1 C 0.1 0.2 -3e3 1 1\n", "The atom of line 3 of "},
      {"cell 5 5 5 90 90 90\natom C1 C 0.1 0.2 0.3 0.5 1e30\n", "The atom of line 2 of "},
      {"cell 5 5 5 90 90 90\natom C1 C 0.1 0.2 0.3 -1e39 1\n", "has a value that is not a number the model can hold"},
      {"cell 5 5 5 90 90 90\natom O1 !O 0.1 0.2 0.3\n", "has a label or a species beginning with a comment mark"},
      {"cell 5 5 5 90 90 90\natom #1 O 0.1 0.2 0.3\n", "has a label or a species beginning with a comment mark"},
  };
  for (const auto& r : refused) {
    SCOPED_TRACE(r.text);
    script::clear_log();
    script::add_answers({"ok"});
    EXPECT_FALSE(si::read_asciifile(write("bad.str", r.text).string()));
    EXPECT_TRUE(logged(r.message));
    EXPECT_EQ(tp::NATOM(1), 0);
  }
  // A symbol that builds no group is kept, and the user is told.
  script::add_answers({"ok"});
  ASSERT_TRUE(si::read_asciifile(write("q.str", "cell 5 5 5 90 90 90\nspgr Q 9 9\natom C1 C 0 0 0\n").string()));
  EXPECT_TRUE(logged("No space group can be built from the symbol Q 9 9 of"));
  EXPECT_EQ(crystlib::trim(tp::SYMB(1)), "Q 9 9");
  std::string many = "cell 5 5 5 90 90 90\n";
  for (int i = 0; i < 501; ++i) many += "atom C" + std::to_string(i) + " C 0.1 0.2 0.3\n";
  script::add_answers({"ok"});
  EXPECT_FALSE(si::read_asciifile(write("many.str", many).string()));
  EXPECT_TRUE(logged("More than 500 atoms"));
  EXPECT_EQ(script::answers_left(), 0u);
}

// Values as structure files write them: signs and exponents of every form,
// a standard uncertainty in brackets after the value, negative zeros, tabs
// between the words (and between the parts of the symbol). Each atom keeps the file's values, and the saved
// control file gives them back through the engine's reader.
TEST_F(Import, KeywordFileValuesInTheFormsFilesWriteThem) {
  fs::current_path(dir.path());
  const struct {
    const char* line;
    float x, y, z, b, occ;
  } rows[] = {
      {"atom C1 C 0.1234(5) 0.25(12) -0.0625(3) 1.5(2) 0.5(1)", 0.1234f, 0.25f, -0.0625f, 1.5f, 0.5f},
      {"atom C2 C 1.5E-01 +0.2 2.5e-1 1.5E+00 5e-1", 0.15f, 0.2f, 0.25f, 1.5f, 0.5f},
      {"atom C3 C -0 -0.0 0.98765 1.0E+1 +1", 0.0f, 0.0f, 0.98765f, 10.0f, 1.0f},
      {"atom C4 C 0.1\t0.2 0.3\t0.4\t0.5", 0.1f, 0.2f, 0.3f, 0.4f, 0.5f},
      {"atom\tC5 C 0.1 0.2 0.3 0.4 0.5 ! a comment", 0.1f, 0.2f, 0.3f, 0.4f, 0.5f},
  };
  std::string text = "title\tNumber forms\ncell\t5.4307(2)\t5.4307(2)  5.4307(2) 90 +90 9.0E+01\nspgr\tP\t1\n";
  for (const auto& r : rows) text += std::string(r.line) + "\n";
  ASSERT_TRUE(si::read_asciifile(write("forms.str", text).string()));
  EXPECT_EQ(crystlib::rtrim(tp::TITLE), "COMM Number forms");
  ti::FILENAM = (dir.path() / "forms").string();
  for (int pass = 0; pass < 2; ++pass) {
    SCOPED_TRACE(pass == 0 ? "imported" : "saved and read back");
    for (int k = 1; k <= 3; ++k) EXPECT_FLOAT_EQ(tp::SAVEC(1, k, 1), 5.4307f);
    for (int k = 4; k <= 6; ++k) EXPECT_FLOAT_EQ(tp::SAVEC(1, k, 1), 90.0f);
    EXPECT_EQ(crystlib::trim(tp::SYMB(1)), "P 1");
    ASSERT_EQ(tp::NATOM(1), static_cast<int>(std::size(rows)));
    for (int n = 1; n <= tp::NATOM(1); ++n) {
      const auto& r = rows[n - 1];
      SCOPED_TRACE(r.line);
      EXPECT_EQ(crystlib::rtrim(tp::ATEXT(n)), "C" + std::to_string(n));
      EXPECT_EQ(crystlib::rtrim(tp::NTYP(n)), "C");
      const float want[] = {r.x, r.y, r.z, r.b, r.occ};
      for (int k = 1; k <= 5; ++k) EXPECT_FLOAT_EQ(tp::XL(n, k), want[k - 1]) << "value " << k;
    }
    if (pass == 0) save_and_reread();
  }
  EXPECT_FALSE(logged("message_box"));
}

// A word that is no number ends an atom's values: the user is told which
// lines lost values, and which lost their atom; tabs part the words of an
// atom line as blanks do.
TEST_F(Import, KeywordFileWordsThatAreNoNumbers) {
  fs::current_path(dir.path());
  script::add_answers({"ok"});
  ASSERT_TRUE(si::read_asciifile(
      write("w.str", "cell 5 5 5 90 90 90\natom C1 C 0.1 0.2 0.3 1,5 0.5\natom C2 C 0.1 0.2 0.3\n"
                     "atom C3 C 0.1 0.2 0.3 0.4 0.5 x\n")
          .string()));
  EXPECT_TRUE(logged("A word that is not a number ends the values of the atoms of lines 2, 4 of "));
  ASSERT_EQ(tp::NATOM(1), 3);
  EXPECT_FLOAT_EQ(tp::XL(1, 4), 1.0f);
  EXPECT_FLOAT_EQ(tp::XL(3, 5), 0.5f);
  EXPECT_EQ(script::answers_left(), 0u);
  for (const char* line : {"atom C1\tC\t0.1\t0.2\t0.3", "atom C1 C\t0.1\t0.2\t0.3", "atom\tC1 C\t 0.1 0.2\t0.3\t"}) {
    SCOPED_TRACE(line);
    script::clear_log();
    ASSERT_TRUE(si::read_asciifile(write("t.str", std::string("cell 5 5 5 90 90 90\n") + line + "\n").string()));
    EXPECT_FALSE(logged("message_box"));
    ASSERT_EQ(tp::NATOM(1), 1);
    EXPECT_EQ(crystlib::trim(tp::ATEXT(1)), "C1");
    EXPECT_EQ(crystlib::trim(tp::NTYP(1)), "C");
    EXPECT_FLOAT_EQ(tp::XL(1, 1), 0.1f);
    EXPECT_FLOAT_EQ(tp::XL(1, 3), 0.3f);
  }
  // A word that is no number before the third coordinate leaves the atom
  // out, and the user is told which lines.
  script::clear_log();
  script::add_answers({"ok"});
  ASSERT_TRUE(si::read_asciifile(
      write("n.str", "cell 5 5 5 90 90 90\natom N\t1 N 0.1 0.2 0.3\natom O1 O 0.1 0.2\natom C1 C 0.1 y 0.3\n")
          .string()));
  EXPECT_TRUE(logged("The atom lines 2, 4 of "));
  EXPECT_TRUE(logged("before their third coordinate: they were left out"));
  EXPECT_EQ(tp::NATOM(1), 0);
  EXPECT_EQ(script::answers_left(), 0u);
}

// Labels and species of letters of several bytes are cut between letters:
// a label to four bytes, a species to its first two letters within four
// bytes (a species of one letter of three bytes is kept, not cut to
// nothing); no letter is kept in part, and the saved file reads back.
TEST_F(Import, LabelsOfLettersOfSeveralBytesAreCutBetweenLetters) {
  fs::current_path(dir.path());
  const struct {
    const char* name;
    const char* label;
    const char* species;
    const char* kept;
  } rows[] = {
      {"O\xc3\x96" "1", "O\xc3\x96" "1", "O", "O"},          // O, O-umlaut, 1: four bytes, kept
      {"O\xc3\x96\xc3\x96" "1", "O\xc3\x96", "FeF", "Fe"},   // the second O-umlaut across the fourth byte
      {"\xe2\x82\xac\xe2\x82\xac", "\xe2\x82\xac",         // two euro signs, three bytes each
       "\xef\xbc\x8d\xef\xbc\x91", "\xef\xbc\x8d"},          // two full-width signs: the first kept
      {"N1", "N1", "\xc3\x96" "b", "\xc3\x96" "b"},              // two letters in three bytes
      {"N2", "N2", "\xf0\x9f\x98\x80" "a", "\xf0\x9f\x98\x80"},  // a letter of four bytes fills the species
  };
  std::string text = "cell 5 5 5 90 90 90\nspgr P 1\n";
  for (const auto& r : rows) text += std::string("atom ") + r.name + " " + r.species + " 0.1 0.2 0.3\n";
  ASSERT_TRUE(si::read_asciifile(write("u.str", text).string()));
  ASSERT_EQ(tp::NATOM(1), static_cast<int>(std::size(rows)));
  ti::FILENAM = (dir.path() / "u").string();
  save_and_reread();
  ASSERT_EQ(tp::NATOM(1), static_cast<int>(std::size(rows)));
  for (int n = 1; n <= tp::NATOM(1); ++n) {
    EXPECT_EQ(crystlib::rtrim(tp::ATEXT(n)), rows[n - 1].label) << n;
    EXPECT_EQ(crystlib::rtrim(tp::NTYP(n)), rows[n - 1].kept) << n;
  }
}

struct Site {
  std::string label;
  float x[3], occ, u, mult;
  bool aniso = false;
  float beta[6];
};
struct Reference {
  float cell[6];
  int multip = 0;
  std::vector<Site> sites;
};

Reference reference_of(const std::string& file, const std::string& table = "cif_reference.txt") {
  Reference r;
  std::ifstream in(fs::path(TEST_DATA_DIR) / table);
  bool on = false;
  for (std::string l; std::getline(in, l);) {
    std::istringstream s(l);
    std::string key;
    s >> key;
    if (key == "file") {
      std::string f;
      s >> f;
      on = f == file;
    } else if (!on) {
      continue;
    } else if (key == "cell") {
      for (float& c : r.cell) s >> c;
    } else if (key == "group") {
      int n = 0;
      s >> n >> r.multip;
    } else if (key == "site") {
      Site x;
      std::string type;
      s >> x.label >> type >> x.x[0] >> x.x[1] >> x.x[2] >> x.occ >> x.u >> x.mult;
      r.sites.push_back(x);
    } else if (key == "aniso") {
      std::string label;
      s >> label;
      float u[6];
      for (float& v : u) s >> v;
      for (auto& x : r.sites)
        if (x.label == label) {
          x.aniso = true;
          for (float& b : x.beta) s >> b;
        }
    }
  }
  return r;
}

TEST_F(Import, CifFilesGiveTheReferenceStructure) {
  const std::pair<const char*, const char*> files[] = {{"cif_corundum.cif", "cif_reference.txt"},
                                                       {"cif_monoclinic_aniso.cif", "cif_reference.txt"},
                                                       {"cif_aniso_first.cif", "structfile_reference.txt"},
                                                       {"cif_cctbx_dotted.cif", "structfile_reference.txt"}};
  for (const auto& [file, table] : files) {
    const std::string name = file;
    const Reference ref = reference_of(name, table);
    ASSERT_FALSE(ref.sites.empty()) << name;
    fs::copy_file(fs::path(TEST_DATA_DIR) / name, dir.path() / name, fs::copy_options::overwrite_existing);
    fs::current_path(dir.path());
    ti::FILENAM = (dir.path() / fs::path(name).stem()).string();
    script::add_answers({"ok", "ok", "ok"});
    ASSERT_TRUE(si::read_ciffile()) << name;
    platform::kit::kit().script.clear();
    for (int k = 1; k <= 6; ++k) EXPECT_NEAR(tp::SAVEC(1, k, 1), ref.cell[k - 1], 1e-4) << name;
    ASSERT_EQ(tp::NATOM(1), static_cast<int>(ref.sites.size())) << name;
    for (int n = 1; n <= tp::NATOM(1); ++n) {
      const Site& s = ref.sites[static_cast<size_t>(n - 1)];
      EXPECT_EQ(crystlib::rtrim(tp::ATEXT(n)), s.label.substr(0, 4)) << name;
      for (int k = 1; k <= 3; ++k) EXPECT_NEAR(tp::XL(n, k), s.x[k - 1], 1e-5) << name << " " << s.label;
      EXPECT_NEAR(tp::XL(n, 5), s.occ * s.mult / ref.multip, 1e-5) << name << " " << s.label;
      EXPECT_NEAR(tp::XL(n, 4), 78.9568f * s.u, 2e-3) << name << " " << s.label;
      EXPECT_EQ(tp::N_T(n), s.aniso ? 2 : 0) << name << " " << s.label;
      if (s.aniso) {
        for (int k = 1; k <= 6; ++k) EXPECT_NEAR(tp::XL(n, 12 + k), s.beta[k - 1], 1e-6) << name << " " << s.label;
      }
    }
    save_and_reread();
    EXPECT_EQ(tp::NATOM(1), static_cast<int>(ref.sites.size())) << name;
    EXPECT_EQ(tp::Spgr(1).Multip, ref.multip) << name;
  }
}

TEST_F(Import, CifWithoutCellIsRefused) {
  const std::string text = "data_x\n_symmetry_space_group_name_H-M 'P 1'\nloop_\n_atom_site_label\n_atom_site_fract_x\n"
                           "_atom_site_fract_y\n_atom_site_fract_z\nC1 0.1 0.2 0.3\n";
  write("nocell.cif", text);
  fs::current_path(dir.path());
  ti::FILENAM = (dir.path() / "nocell").string();
  script::add_answers({"ok"});
  EXPECT_FALSE(si::read_ciffile());
  EXPECT_TRUE(logged("Cannot read Cell parameters!"));
  ti::FILENAM = (dir.path() / "absent").string();
  script::add_answers({"ok"});
  EXPECT_FALSE(si::read_ciffile());
  EXPECT_TRUE(logged("The required input file wasn't found => " + (dir.path() / "absent.cif").string() + "\""));
  EXPECT_TRUE(ti::FILENAM.empty());
}

TEST_F(Import, CifAtomsWithoutLabelsAreRefused) {
  // A loop of sites without its label column: the control file could not
  // name the atoms.
  const std::string text =
      "data_x\n_cell_length_a 5\n_cell_length_b 5\n_cell_length_c 5\n_cell_angle_alpha 90\n_cell_angle_beta 90\n"
      "_cell_angle_gamma 90\n_symmetry_space_group_name_H-M 'P 1'\nloop_\n_atom_site_type_symbol\n_atom_site_fract_x\n"
      "_atom_site_fract_y\n_atom_site_fract_z\nC 0.1 0.2 0.3\nO 0.5 0.5 0.5\n";
  write("nolabel.cif", text);
  fs::current_path(dir.path());
  ti::FILENAM = (dir.path() / "nolabel").string();
  script::add_answers({"ok", "ok", "ok"});
  EXPECT_FALSE(si::read_ciffile());
  EXPECT_TRUE(logged("Atom 1 of " + (dir.path() / "nolabel.cif").string() + " has no label: it cannot be imported"));
  EXPECT_FALSE(si::model_loaded);
}

TEST_F(Import, CifOperatorsWinOverTheSymbol) {
  // Origin-1 operators under the bare symbol: the origin-1 setting, with the
  // reader's warning.
  fs::copy_file(fs::path(TEST_DATA_DIR) / "cif_anatase_ops_origin1.cif", dir.path() / "anatase.cif");
  fs::current_path(dir.path());
  ti::FILENAM = (dir.path() / "anatase").string();
  script::add_answers({"ok", "ok", "ok"});
  ASSERT_TRUE(si::read_ciffile());
  EXPECT_TRUE(logged("the group is built from the operators"));
  platform::kit::kit().script.clear();
  script::clear_log();
  const std::string symbol = crystlib::trim(tp::SYMB(1));
  EXPECT_NE(symbol.find(":1"), std::string::npos) << symbol;
  EXPECT_EQ(tp::ISYM(1), 0);
  save_and_reread();
  EXPECT_EQ(tp::Spgr(1).Multip, 32);
}

TEST_F(Import, CifWhoseSymmetryBuildsNoGroup) {
  // A symbol no builder takes and no operators: the atoms come in as the
  // file has them (no division by a multiplicity), the symbol kept.
  const std::string text =
      "data_x\n_cell_length_a 5\n_cell_length_b 6\n_cell_length_c 7\n_cell_angle_alpha 90\n_cell_angle_beta 90\n"
      "_cell_angle_gamma 90\n_symmetry_space_group_name_H-M 'Q 9 9'\nloop_\n_atom_site_label\n_atom_site_type_symbol\n"
      "_atom_site_fract_x\n_atom_site_fract_y\n_atom_site_fract_z\n_atom_site_U_iso_or_equiv\n_atom_site_occupancy\n"
      "Fe1 Fe 0 0 0 0.01 1\nO1 O 0.1 0.2 0.3 0.02 0.5\nloop_\n_atom_site_aniso_label\n_atom_site_aniso_U_11\n"
      "_atom_site_aniso_U_22\n_atom_site_aniso_U_33\n_atom_site_aniso_U_12\n_atom_site_aniso_U_13\n"
      "_atom_site_aniso_U_23\nO1 0.01 0.02 0.03 0 0 0\n";
  write("nogroup.cif", text);
  fs::current_path(dir.path());
  ti::FILENAM = (dir.path() / "nogroup").string();
  script::add_answers({"ok", "ok", "ok"});
  ASSERT_TRUE(si::read_ciffile());
  EXPECT_TRUE(logged("No space group can be built"));
  platform::kit::kit().script.clear();
  EXPECT_EQ(crystlib::trim(tp::SYMB(1)), "Q 9 9");
  ASSERT_EQ(tp::NATOM(1), 2);
  EXPECT_FLOAT_EQ(tp::XL(1, 5), 1.0f);
  EXPECT_FLOAT_EQ(tp::XL(2, 5), 0.5f);
  EXPECT_NEAR(tp::XL(1, 4), 0.789568f, 1e-4);
  EXPECT_EQ(tp::N_T(2), 2);
  // beta11 = 2 pi^2 U11 / a^2 in an orthogonal cell.
  EXPECT_NEAR(tp::XL(2, 13), 2 * 9.8696044f * 0.01f / 25.0f, 1e-6);
  EXPECT_NEAR(tp::XL(2, 15), 2 * 9.8696044f * 0.03f / 49.0f, 1e-6);
  EXPECT_NEAR(tp::XL(2, 4), 78.9568f * 0.02f, 1e-4);
}

// ---- SHELX ----

struct ShxAtom {
  std::string label, species;
  float x[3], occ, biso;
  int n_t;
  float beta[6];
};

TEST_F(Import, ShelxResultFileWithRidingAtoms) {
  std::ifstream in(fs::path(TEST_DATA_DIR) / "editor_riding_reference.txt");
  float cell[6] = {}, wave = 0;
  int multip = 0;
  std::vector<ShxAtom> ref;
  for (std::string l; std::getline(in, l);) {
    std::istringstream w(l);
    std::string key;
    w >> key;
    if (key == "cell") for (float& c : cell) w >> c;
    if (key == "wave") w >> wave;
    if (key == "group") w >> multip;
    if (key == "atom") {
      ShxAtom a;
      w >> a.label >> a.species >> a.x[0] >> a.x[1] >> a.x[2] >> a.occ >> a.biso >> a.n_t;
      if (a.n_t == 2) for (float& b : a.beta) w >> b;
      ref.push_back(a);
    }
  }
  ASSERT_EQ(ref.size(), 7u);
  fs::copy_file(fs::path(TEST_DATA_DIR) / "editor_riding.res", dir.path() / "riding.res");
  fs::current_path(dir.path());
  ti::FILENAM = (dir.path() / "riding").string();
  ASSERT_TRUE(si::read_shxfile(".res"));
  EXPECT_EQ(crystlib::rtrim(tp::TITLE), "COMM riding in P 21/c, as a refinement program leaves it");
  EXPECT_EQ(crystlib::rtrim(tp::PHSNM(1)), "riding in P 21/c, as a refinement program leaves it");
  for (int k = 1; k <= 6; ++k) EXPECT_NEAR(tp::SAVEC(1, k, 1), cell[k - 1], 1e-4);
  EXPECT_FLOAT_EQ(tp::LAMDA(1, 1), wave);
  EXPECT_FLOAT_EQ(tp::LAMDA(2, 1), wave);
  EXPECT_FLOAT_EQ(tp::RATIO(1, 1), 1.0f);
  EXPECT_FLOAT_EQ(tp::RATIO(2, 1), 1.0f);
  EXPECT_EQ(tp::ISYM(1), 0);
  ASSERT_EQ(tp::NATOM(1), static_cast<int>(ref.size()));
  // The control file keeps betas to five decimals.
  auto check = [&](const char* when, float beta_tolerance) {
    for (int n = 1; n <= tp::NATOM(1); ++n) {
      const ShxAtom& a = ref[static_cast<size_t>(n - 1)];
      EXPECT_EQ(crystlib::rtrim(tp::ATEXT(n)), a.label.substr(0, 4)) << when;
      EXPECT_EQ(crystlib::rtrim(tp::NTYP(n)), a.species) << when;
      for (int k = 1; k <= 3; ++k) EXPECT_NEAR(tp::XL(n, k), a.x[k - 1], 1e-5) << when << " " << a.label;
      EXPECT_NEAR(tp::XL(n, 5), a.occ, 1e-5) << when << " " << a.label;
      EXPECT_NEAR(tp::XL(n, 4), a.biso, 2e-4) << when << " " << a.label;
      EXPECT_EQ(tp::N_T(n), a.n_t) << when << " " << a.label;
      if (a.n_t == 2) {
        for (int k = 1; k <= 6; ++k)
          EXPECT_NEAR(tp::XL(n, 12 + k), a.beta[k - 1], beta_tolerance) << when << " " << a.label;
      }
    }
  };
  check("imported", 2e-7f);
  save_and_reread();
  EXPECT_EQ(tp::Spgr(1).Multip, multip);
  check("read back", 5e-6f);
}

TEST_F(Import, ShelxLatticeNumbersCompleteTheOperators) {
  // No SYMM line: the group is what the LATT number adds (inversion for a
  // positive number, then the centring), read back through the engine.
  const std::pair<int, int> cases[] = {{0, 2}, {1, 2}, {-1, 1}, {2, 4}, {-2, 2}, {3, 6}, {-4, 4}, {4, 8},
                                       {5, 4}, {-6, 2}, {7, 4}};
  fs::current_path(dir.path());
  for (const auto& [latt, multip] : cases) {
    std::string text = "TITL t\nCELL 1.5406 5 6 7 90 90 90\n";
    if (latt != 0) text += "LATT " + std::to_string(latt) + "\n";  // 0: no LATT line
    text += "SFAC C\nC1 1 0.1 0.2 0.3 11.0 0.025\nEND\n";
    write("l.ins", text);
    ti::FILENAM = (dir.path() / "l").string();
    script::add_answers({"ok", "ok"});
    ASSERT_TRUE(si::read_shxfile()) << latt;
    platform::kit::kit().script.clear();
    EXPECT_NEAR(tp::XL(1, 4), 1.9739209f, 1e-4) << latt;
    EXPECT_EQ(tp::N_T(1), 0) << latt;
    save_and_reread();
    EXPECT_EQ(tp::Spgr(1).Multip, multip) << latt << " " << crystlib::trim(tp::SYMB(1));
  }
}

TEST_F(Import, ShelxOperatorsThatNoSymbolNamesAreSavedAsOperators) {
  // Operators of a group the builder finds no symbol for: the phase lists
  // them and opens again with the same group.
  fs::current_path(dir.path());
  write("u.ins",
        "TITL no symbol\nCELL 1 5.565 5.565 4.684 90 90 90\nLATT -1\nSYMM -X, Y, -Z\nSYMM 0.5-Y, 0.5-X, Z\n"
        "SFAC C\nC1 1 0.1 0.2 0.3 11.0 0.02\nEND\n");
  ti::FILENAM = (dir.path() / "u").string();
  script::add_answers({"ok", "ok", "ok"});
  ASSERT_TRUE(si::read_shxfile());
  platform::kit::kit().script.clear();
  EXPECT_EQ(tp::ISYM(1), -1);
  EXPECT_EQ(crystlib::trim(tp::SYMB(1)).substr(0, 1), "P") << tp::SYMB(1);
  const int multip = tp::MLTG(1);
  save_and_reread();
  EXPECT_EQ(tp::MLTG(1), multip);
  EXPECT_EQ(tp::NATOM(1), 1);
}

TEST_F(Import, ShelxOperatorsTheControlFileCannotHoldLeaveTheGroupBlank) {
  // A translation of a third along c among the operators: a group of no
  // Laue class the reader could check the operators against.
  fs::current_path(dir.path());
  write("t.ins", "TITL translations\nCELL 1 5 5 6 90 90 120\nLATT -1\nSYMM -Y, X-Y, Z+2/3\nSYMM Y, X, -Z\nSYMM X, Y, Z+1/3\n"
                 "SFAC C\nC1 1 0.1 0.2 0.3 11.0 0.02\nEND\n");
  ti::FILENAM = (dir.path() / "t").string();
  script::add_answers({"ok", "ok", "ok"});
  ASSERT_TRUE(si::read_shxfile());
  EXPECT_TRUE(logged("are more than 24 or of no Laue class the control file can give them"));
  EXPECT_EQ(crystlib::trim(tp::SYMB(1)), "");
  EXPECT_EQ(tp::NATOM(1), 1);
}

TEST_F(Import, ShelxFilesAndRefusals) {
  fs::current_path(dir.path());
  const std::string atoms = "SFAC C O\nC1 1 0.1 0.2 0.3 11.0 0.02\nEND\n";
  // The file chosen is read, an instruction file of the same name is not;
  // without a choice the instruction file comes first.
  write("x.ins", "TITL from ins\nCELL 1 5 5 5 90 90 90\n" + atoms);
  write("x.res", "TITL from res\nCELL 1 6 6 6 90 90 90\n" + atoms);
  ti::FILENAM = (dir.path() / "x").string();
  ASSERT_TRUE(si::read_shxfile(".res"));
  EXPECT_FLOAT_EQ(tp::SAVEC(1, 1, 1), 6.0f);
  ASSERT_TRUE(si::read_shxfile());
  EXPECT_FLOAT_EQ(tp::SAVEC(1, 1, 1), 5.0f);
  const int before = tp::NATOM(1);

  struct refusal {
    std::string text, message;
  };
  std::string ops;
  for (int i = 0; i < 49; ++i) ops += "SYMM X,Y,Z\n";
  std::string sfac = "SFAC";
  for (int i = 0; i < 16; ++i) sfac += " C";
  std::string many = "CELL 1 5 5 5 90 90 90\nSFAC C\n";
  for (int i = 0; i < 501; ++i) many += "C" + std::to_string(i) + " 1 0.1 0.2 0.3 11.0 0.02\n";
  const refusal refusals[] = {
      {"TITL no cell\n" + atoms, "Cannot read Cell parameters!"},
      {"CELL 1 0 5 5 90 90 90\n" + atoms, "Cannot read Cell parameters!"},
      {"CELL 1 5 5 5 90 90 920\n" + atoms, "Cannot read Cell parameters!"},
      {"CELL 1 5 5 5 90 90 90\nSFAC C\nC1 1 0.1E44 0.2 0.3 11.0 0.02\nEND\n",
       "The atom C1 of " + (dir.path() / "bad.ins").string() + " has a value that is not a number the model can hold"},
      {"CELL 1 5 5 5 90 90 90\nSFAC C\nC1 1 0.1 0.2 0.3 11.0 0.02 0.02 1e30 0 0 0\nEND\n", "The atom C1 of "},
      {"CELL 1 5 5 5 0 90 90\n" + atoms, "Cannot read Cell parameters!"},
      {"CELL 0.71e999 5 5 5 90 90 90\n" + atoms, "The wavelength of the CELL line of "},
      {"CELL 1 5 54294966272 5 90 90 90\n" + atoms, "Cannot read Cell parameters!"},
      {"CELL 1 5 5 5 90 90 90\nLATT -1\n" + ops + atoms, "More than 48 symmetry operators"},
      {"CELL 1 5 5 5 90 90 90\n" + sfac + "\nC1 1 0.1 0.2 0.3 11.0 0.02\nEND\n", "More than 15 chemical species"},
      {"CELL 1 5 5 5 90 90 90\nSFAC C\nFVAR 1 2 3 4 5 6 7 8 9 10 11\nC1 1 0.1 0.2 0.3 11.0 0.02\nEND\n",
       "The free variables (FVAR)"},
      {many + "END\n", "More than 500 atoms"},
      {"", "No lines could be read"},
  };
  for (const refusal& r : refusals) {
    write("bad.ins", r.text);
    ti::FILENAM = (dir.path() / "bad").string();
    script::clear_log();
    script::add_answers({"ok"});
    EXPECT_FALSE(si::read_shxfile()) << r.message;
    EXPECT_TRUE(logged(r.message)) << r.message;
    // The model the editor held stays.
    EXPECT_EQ(tp::NATOM(1), before) << r.message;
    EXPECT_FLOAT_EQ(tp::SAVEC(1, 1, 1), 5.0f) << r.message;
  }
  ti::FILENAM = (dir.path() / "absent").string();
  script::add_answers({"ok"});
  EXPECT_FALSE(si::read_shxfile());
  EXPECT_TRUE(logged("The required input file wasn't found => " + (dir.path() / "absent.ins").string() + "\""));
  EXPECT_TRUE(ti::FILENAM.empty());
  // Of the two names, the one that is a folder is named.
  fs::create_directory(dir.path() / "folder.res");
  ti::FILENAM = (dir.path() / "folder").string();
  script::add_answers({"ok"});
  EXPECT_FALSE(si::read_shxfile());
  EXPECT_TRUE(logged("The required input file wasn't found => " + (dir.path() / "folder.res").string() +
                     " is a folder, not a file"));
  EXPECT_EQ(script::answers_left(), 0u);
}

// ---- The conversions and the template ----

TEST(ChosenNames, FolderCodeAndExtension) {
  namespace st = scrivel::scrivel_templates;
  const struct {
    const char *name, *folder, *code, *ext;
  } cases[] = {
      {"C:\\data\\Pb.cif", "C:\\data", "C:\\data\\Pb", ".cif"},
      {"C:\\my.dir\\sample", "C:\\my.dir", "C:\\my.dir\\sample", ""},
      {"/data/run.old.res", "/data", "/data/run.old", ".res"},
      {"sample", "", "sample", ""},
  };
  for (const auto& c : cases) {
    const st::chosen_name n = st::split_chosen(c.name);
    EXPECT_EQ(n.folder, c.folder) << c.name;
    EXPECT_EQ(n.code, c.code) << c.name;
    EXPECT_EQ(n.extension, c.ext) << c.name;
  }
}

struct Template : Import {
  static void run(std::vector<std::string> answers, std::optional<std::string> source = std::nullopt) {
    script::add_answers(answers);
    scrivel::scrivel_templates::sc_template(source);
    EXPECT_EQ(script::answers_left(), 0u);
  }
};

TEST_F(Template, DefaultValuesOnAFreshEditor) {
  fs::current_path(dir.path());
  tp::TITLE.clear();  // as a fresh editor has it (a new model keeps the title it finds)
  run({"ok"});
  EXPECT_TRUE(si::model_loaded);
  EXPECT_EQ(tp::NPHASE, 1);
  EXPECT_EQ(tp::N_PATT, 1);
  EXPECT_EQ(crystlib::rtrim(tp::TITLE), "COMM");
  EXPECT_EQ(tp::JOBTYP(1), 2);
  EXPECT_EQ(tp::LST2(1), 4);
  EXPECT_EQ(tp::PL_PRF(1), 3);
  EXPECT_EQ(tp::NATOM(1), 0);
  EXPECT_TRUE(si::new_data);
  // Neutrons leave the units alone; the resolution-file name is required.
  const int units = tp::IXUNIT(1);
  run({"answer 213 1379 1", "answer 213 1450 1", "ok", "ok", "answer 213 1245 1", "ok"});
  EXPECT_TRUE(logged("Instrumental Resolution File is neccesary..."));
  EXPECT_EQ(tp::JOBTYP(1), 3);
  EXPECT_EQ(tp::IXUNIT(1), units);
}

TEST_F(Template, TimeOfFlightWithAResolutionFile) {
  fs::current_path(dir.path());
  write("bank.irf", "Bank at 145 degrees ireso 5\nNPROF 9\nTOFRG 4500.0 4.0 18000.0\nD2TOF 7000.0 -2.0 4.0\n"
                    "TWOTH 145.0\nSIGMA 0.0 40.0 4.0\nGAMMA 0.0 3.0 0.0\nALFBE 0.0 0.03 0.6 0.005\nEND\n");
  // An imported model keeps its structure; the slots of the file are cleared.
  ASSERT_TRUE(si::read_asciifile(write("s.str", "cell 5 5 5 90 90 90\natom Fe1 Fe 0 0 0 0.35\n").string()));
  for (int k : {3, 4, 5, 14, 33, 43, 60, 63}) tp::PAR(1, k, 1) = 0.5f;
  tp::PAR(1, 6, 1) = 0.5f;  // not a slot of the file
  run({"answer 213 1384 1", "answer 213 1450 1", "answer 213 1370 bank.irf", "ok"}, "cif");
  EXPECT_EQ(tp::JOBTYP(1), -3);
  EXPECT_EQ(tp::IXUNIT(1), 1);
  EXPECT_EQ(tp::IRESO(1), 5);
  EXPECT_EQ(tp::NPRO(1, 1), 9);
  EXPECT_EQ(crystlib::rtrim(ti::FILERES(1)), "bank.irf");
  for (int k : {3, 4, 5, 14, 33, 43, 60, 63}) EXPECT_FLOAT_EQ(tp::PAR(1, k, 1), 0.0f) << k;
  EXPECT_FLOAT_EQ(tp::PAR(1, 6, 1), 0.5f);
  EXPECT_EQ(tp::NATOM(1), 1);
  EXPECT_EQ(shown(259, 1374).grid->cell(1, 1)->text, "Fe1");

  // A file of that kind that cannot be read: its message, no slot cleared.
  write("broken.irf", "Broken ireso 5\n");
  for (int k : {3, 14}) tp::PAR(1, k, 1) = 0.5f;
  run({"answer 213 1384 1", "answer 213 1450 1", "answer 213 1370 broken.irf", "ok", "ok"}, "cif");
  EXPECT_EQ(tp::IRESO(1), 5);
  for (int k : {3, 14}) EXPECT_FLOAT_EQ(tp::PAR(1, k, 1), 0.5f) << k;
  EXPECT_EQ(script::answers_left(), 0u);
}

TEST_F(Template, ImportButtonsBrowseAndTheMagneticPages) {
  fs::current_path(dir.path());
  write("cor.cif",
        "data_x\n_cell_length_a 4\n_cell_length_b 4\n_cell_length_c 4\n_cell_angle_alpha 90\n_cell_angle_beta 90\n"
        "_cell_angle_gamma 90\n_symmetry_space_group_name_H-M 'P m -3 m'\nloop_\n_atom_site_label\n"
        "_atom_site_type_symbol\n_atom_site_fract_x\n_atom_site_fract_y\n_atom_site_fract_z\n"
        "_atom_site_U_iso_or_equiv\nSr1 Sr 0 0 0 0.01\nTi1 Ti 0.5 0.5 0.5 0.01\n");
  // Cif: the chosen file imported and shown; Browse names the file with
  // ".irf", a cancelled browse leaves the field blank; the magnetic box
  // opens the operator grid with its count and the magnetic atoms.
  run({"button 1452", "file " + (dir.path() / "cor.cif").string(), "answer 213 1450 1",
       "button 1105", "file res1", "answer 252 1375 1", "answer 252 1390 4", "cancel"});
  EXPECT_EQ(crystlib::trim(ti::FILENAM), (dir.path() / "cor").string());
  EXPECT_EQ(scrivel::scrivel_par_win::var_lastdir, dir.path().string());
  EXPECT_EQ(shown(213, 1370).text, "res1.irf");
  EXPECT_EQ(shown(252, 1373).text, crystlib::rtrim(tp::SYMB(1)));
  EXPECT_EQ(shown(252, 1376).state, winteracter::Enabled);
  EXPECT_EQ(shown(252, 1376).grid->rows, 4);
  EXPECT_EQ(shown(259, 1395).state, winteracter::Enabled);
  const int natoms = tp::NATOM(1);
  EXPECT_GT(natoms, 0);
  // Cif with its file dialog cancelled, then OK: the model stays and takes
  // the job kind and outputs.
  run({"button 1452", "cancel", "answer 213 1450 1", "button 1105", "cancel", "answer 213 1245 1", "ok"});
  EXPECT_EQ(shown(213, 1370).text, "");
  EXPECT_EQ(tp::NATOM(1), natoms);
  EXPECT_EQ(tp::JOBTYP(1), 2);
  EXPECT_EQ(tp::PL_PRF(1), 3);
}

TEST_F(Template, TheToolsMenuConvertsAndOpensTheTemplate) {
  fs::current_path(dir.path());
  fs::copy_file(fs::path(TEST_DATA_DIR) / "editor_riding.res", dir.path() / "r.res");
  script::add_answers({"file " + (dir.path() / "r.res").string(), "ok"});
  EXPECT_TRUE(si::menu_command(40017));  // INS -> PCR
  EXPECT_EQ(script::answers_left(), 0u);
  EXPECT_EQ(tp::NATOM(1), 7);
  EXPECT_EQ(tp::JOBTYP(1), 2);
  EXPECT_EQ(shown(259, 1374).grid->cell(1, 3)->text, "H1A");
  // Simple Calculations on the unsaved import: the offer to save it first
  // (declined), the keyword file of the Ascii button, then OK.
  const fs::path str = write("s.str", "title Ascii\ncell 5 5 5 90 90 90\natom Fe1 Fe 0 0 0 0.35\n");
  script::add_answers({"no", "button 1456", "file " + str.string(), "answer 213 1379 1", "ok"});
  EXPECT_TRUE(si::menu_command(40018));
  EXPECT_EQ(script::answers_left(), 0u);
  EXPECT_EQ(crystlib::rtrim(tp::TITLE), "COMM Ascii");
  EXPECT_EQ(tp::NATOM(1), 1);
  EXPECT_EQ(tp::JOBTYP(1), 3);
  EXPECT_EQ(crystlib::trim(ti::FILENAM), (dir.path() / "s").string());
  EXPECT_TRUE(logged("Save it first?"));
}

// A byte-order mark an editor wrote before the first line is no text: each
// structure file gives the model it gives without it, a background file
// keeps its first point and a resolution file its title.
TEST_F(Import, ByteOrderMarkBeforeTheFirstLineIsNoText) {
  fs::current_path(dir.path());
  const std::string bom = "\xEF\xBB\xBF";
  auto fixture = [](const char* name) {
    std::ifstream in(fs::path(TEST_DATA_DIR) / name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  };
  // What the reader made of the file: its answer, title, cell, group and atoms.
  auto model = [](bool ok) {
    std::ostringstream o;
    o << ok << '|' << crystlib::rtrim(tp::TITLE) << '|' << crystlib::trim(tp::SYMB(1)) << '|';
    for (int k = 1; k <= 6; ++k) o << tp::SAVEC(1, k, 1) << ' ';
    o << '|' << tp::NATOM(1);
    return o.str();
  };
  const struct {
    const char* file;
    std::string text;
    std::function<bool(const std::string&)> read;
  } files[] = {
      {"m.str", "title Marked\ncell 5 5 6 90 90 120\nspgr P 63\natom Fe1 Fe 0 0 0 0.35\n",
       [](const std::string& f) { return si::read_asciifile(f); }},
      {"m.res", fixture("editor_riding.res"), [](const std::string&) { return si::read_shxfile(".res"); }},
      {"m.cif", fixture("cif_aniso_first.cif"), [](const std::string&) { return si::read_ciffile(); }},
  };
  for (const auto& c : files) {
    SCOPED_TRACE(c.file);
    ti::FILENAM = (dir.path() / "m").string();
    script::add_answers({"ok", "ok", "ok"});
    const std::string plain = model(c.read(write(c.file, c.text).string()));
    platform::kit::kit().script.clear();
    EXPECT_EQ(plain.find(bom), std::string::npos);
    ti::FILENAM = (dir.path() / "m").string();
    script::add_answers({"ok", "ok", "ok"});
    EXPECT_EQ(model(c.read(write(c.file, bom + c.text).string())), plain);
    platform::kit::kit().script.clear();
  }
  namespace sr = scrivel::scrivel_refinement;
  for (const std::string& mark : {std::string(), bom}) {
    SCOPED_TRACE(mark.size());
    std::vector<sr::background_point> pts;
    bool three = false;
    ASSERT_TRUE(sr::read_background_file(write("m.bgr", mark + "10.0 100 1.0\n20 200 1.0\n").string(), pts, three));
    ASSERT_EQ(pts.size(), 2u);
    EXPECT_FLOAT_EQ(pts[0].pos, 10.0f);
    EXPECT_TRUE(three);
    // The resolution file's title.
    scrivel::scrivel_templates::irf_record rec;
    std::string why;
    std::vector<std::string> warnings;
    ASSERT_TRUE(scrivel::scrivel_templates::read_irf_record(
        write("m.irf", mark + "Title ireso 1\njobt xrc\nGEOM SYNC   0.8500\n").string(), 1, rec, why, warnings))
        << why;
    EXPECT_EQ(crystlib::rtrim(rec.irf_title), "Title ireso 1");
  }
}

}  // namespace
