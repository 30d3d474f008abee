// New models from structure files: the keyword structure file and the CIF
// (against the cctbx/gemmi reference of the library's CIF fixtures), each
// saved and read back by the engine's reader.
#include <fstream>

#include "crystlib/ftext.h"
#include "dialogs_support.h"
#include "editor/scrivel_import.h"
#include "engine/afpd_par.h"

namespace {

using namespace dialogs_test;
namespace tp = engine::tessival_params;

struct Import : Dialogs {
  fs::path write(const std::string& name, const std::string& text) {
    const fs::path p = dir.path() / name;
    std::ofstream(p) << text;
    return p;
  }
};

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
  std::string many = "cell 5 5 5 90 90 90\n";
  for (int i = 0; i < 501; ++i) many += "atom C" + std::to_string(i) + " C 0.1 0.2 0.3\n";
  script::add_answers({"ok"});
  EXPECT_FALSE(si::read_asciifile(write("many.str", many).string()));
  EXPECT_TRUE(logged("More than 500 atoms"));
  EXPECT_EQ(script::answers_left(), 0u);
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

Reference reference_of(const std::string& file) {
  Reference r;
  std::ifstream in(fs::path(TEST_DATA_DIR) / "cif_reference.txt");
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
  for (const std::string name : {"cif_corundum.cif", "cif_monoclinic_aniso.cif"}) {
    const Reference ref = reference_of(name);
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
  EXPECT_TRUE(logged("The required input file wasn't found"));
  EXPECT_TRUE(ti::FILENAM.empty());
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

}  // namespace
