// The editor's refinement codes: packing and unpacking, the shared-number
// count and the three kinds, the value / check-box cell pairs of a grid (a
// click through the script backend), and the name lists of refined codes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "editor/scrivel_codewords.h"
#include "engine/zv_names.h"
#include "platform/script/script.h"
#include "test_codes_model.h"

namespace cw = scrivel::scrivel_codewords;
namespace tp = codes_test::tp;
namespace script = platform::script;
using namespace winteracter;

namespace {

class Codewords : public codes_test::CodesModel {};

TEST_F(Codewords, PackAndUnpackAgreeWithTheEngine) {
  struct pack_case { int n; float f; float code; };
  for (const pack_case& c : std::vector<pack_case>{
           {3, -0.5f, -30.5f}, {3, 0.0f, 30.0f}, {0, 1.0f, 1.0f}, {2, 1.0f, 21.0f}, {2, -1.0f, -21.0f},
           {2, 0.5f, 20.5f}, {4, 10.0f, 50.0f}, {0, -0.0f, 0.0f}}) {
    EXPECT_FLOAT_EQ(cw::set_codeword(c.n, c.f), c.code) << c.n << " " << c.f;
  }
  struct unpack_case { float code; int n; float f; };
  for (const unpack_case& c : std::vector<unpack_case>{
           {30.5f, 3, 0.5f}, {-30.5f, 3, -0.5f}, {1.0f, 0, 1.0f}, {-1.0f, 0, -1.0f}, {21.0f, 2, 1.0f},
           {-21.0f, 2, -1.0f}, {20.5f, 2, 0.5f}, {19.99f, 1, 9.99f}, {50.0f, 5, 0.0f}, {9.6f, 0, 9.6f},
           {0.0f, 0, 0.0f}, {5.0f, 0, 5.0f}}) {
    int n = -7;
    float f = -7;
    cw::get_faccode(c.code, n, f);
    EXPECT_EQ(n, c.code == 0.0f ? 0 : engine::tessival_codes::code_number(c.code)) << c.code;
    EXPECT_EQ(n, c.n) << c.code;
    EXPECT_NEAR(f, c.f, 1e-5) << c.code;
  }
}

TEST_F(Codewords, SharedNumbersAndKindsOverTheWholeModel) {
  codes_test::reset_model(2, 2);
  tp::NATOM(1) = 2, tp::NATOM(2) = 1, tp::NVK(2) = 1;
  tp::A(1, 1) = 41.0f;        // phase 1, atom 1, x
  tp::A(3, 2) = 40.5f;        // phase 2's atom (third of all): number 4 again
  tp::A(2, 3) = 71.0f;        // alone
  tp::AVK(2, 1, 3) = 81.0f;   // number 8, shared with a profile code of pattern 2
  tp::APAR(1, 10, 2) = -81.0f;
  tp::AGLB(1, 2) = 91.0f;     // alone
  tp::A(4, 1) = 41.0f;        // beyond the atoms of the job: not walked
  EXPECT_EQ(cw::equal_codepar(41.0f), 1);
  EXPECT_EQ(cw::equal_codepar(71.0f), 0);
  EXPECT_EQ(cw::equal_codepar(81.0f), 1);
  EXPECT_EQ(cw::equal_codepar(91.0f), 0);
  EXPECT_EQ(cw::equal_codepar(111.0f), -1);  // a number nobody carries
  for (float z : {0.0f, 1.0f, 5.0f}) EXPECT_EQ(cw::equal_codepar(z), -1) << z;

  const cw::code_census census;
  struct kind_case { float code; const char* kind; };
  for (const kind_case& c : std::vector<kind_case>{
           {0.0005f, "fixed"}, {-0.0005f, "fixed"}, {0.9995f, "refin"}, {-1.0f, "refin"}, {5.0f, "refin"},
           {41.0f, "refco"}, {-40.5f, "refco"}, {71.0f, "refin"}, {81.0f, "refco"}, {91.0f, "refin"},
           {111.0f, "refin"}}) {
    EXPECT_EQ(cw::getcodecolor(c.code), c.kind) << c.code;
    EXPECT_EQ(census.kind(c.code), c.kind) << c.code;
    EXPECT_EQ(census.equal_codepar(c.code), cw::equal_codepar(c.code)) << c.code;
  }
  EXPECT_EQ(cw::kind_colour("refco"), rgb(255, 0, 0));
  EXPECT_EQ(cw::kind_colour("refin"), rgb(0, 0, 255));
  EXPECT_EQ(cw::kind_colour("fixed"), rgb(0, 0, 0));
  EXPECT_EQ(cw::kind_colour("other"), -1);
}

// A grid of two value / check-box pairs on the script backend.
struct GridPairs : Codewords {
  void SetUp() override {
    Codewords::SetUp();
    script::install();
    kit::grid_column v, b;
    v.kind = GridReal, v.label = "value";
    b.kind = GridCheckBox, b.label = "refine";
    kit::form d;
    d.id = 500;
    d.title = "Refinement";
    d.fields = {grid(5001, {v, b, v, b}, 2), field(IDOK, PushButton, "OK")};
    set_resources({d});
    wdialogload(500);
  }
  void TearDown() override {
    wdialogunload(500);
    script::uninstall();
    Codewords::TearDown();
  }
  static kit::grid_cell& cell(int c, int r) { return *kit::find_form(500)->field(5001)->grid->cell(c, r); }
};

TEST_F(GridPairs, CheckBoxesReadIntoCodes) {
  struct read_case { int tick; float code; float after; };
  for (const read_case& c : std::vector<read_case>{
           {1, 0.0f, 1.0f}, {1, 0.0005f, 1.0f}, {1, 31.5f, 31.5f}, {1, -1.0f, -1.0f}, {0, 31.5f, 0.0f},
           {0, 1.0f, 0.0f}, {0, 0.0f, 0.0f}}) {
    wgridputcellcheckbox(5001, 2, 1, c.tick);
    float code = c.code;
    cw::wgridgetcellcodeword(5001, 2, 1, code);
    EXPECT_FLOAT_EQ(code, c.after) << c.tick << " " << c.code;
  }
  cw::wgridputcellcodeword(5001, 1, 2, 0.25f, "refco", "(f10.4)");
  EXPECT_EQ(cell(1, 2).text, "0.2500");
  EXPECT_EQ(cell(1, 2).fg, rgb(255, 0, 0));
  EXPECT_EQ(cell(2, 2).ivalue, 1);
  cw::wgridputcellrealcode(5001, 3, 2, 1.5f, 0.0f, "(f10.4)");
  EXPECT_EQ(cell(3, 2).fg, rgb(0, 0, 0));
  EXPECT_EQ(cell(4, 2).ivalue, 0);
  cw::wgridputcellrealcode(5001, 3, 2, 1.5f, 41.0f, "(f10.4)");
  EXPECT_EQ(cell(3, 2).fg, rgb(0, 0, 255));  // no shared-number test here
  EXPECT_EQ(cell(4, 2).ivalue, 1);
  cw::wgridputcellrealcolor(5001, 3, 2, 2.0f, "other", "(f10.4)");
  EXPECT_EQ(cell(3, 2).fg, rgb(0, 0, 255));  // an unknown kind keeps the colour
}

TEST_F(GridPairs, AClickRepaintsItsPairOnly) {
  tp::NATOM(1) = 2;
  tp::A(1, 1) = 41.0f, tp::A(2, 1) = 41.0f;
  const cw::code_census census;
  cw::wgridputcellcodeword(5001, 1, 1, 0.125f, census.kind(tp::A(1, 1)), "(f10.4)");
  cw::wgridputcellcodeword(5001, 3, 1, 0.5f, census.kind(0.0f), "(f10.4)");
  ASSERT_EQ(cell(1, 1).fg, rgb(255, 0, 0));
  wmessageenable(FieldChangedMsgs, 1);
  wdialogshow(CurrentPos, CurrentPos, IDOK, SemiModeless);
  // Clear the shared code's box, tick the fixed one, then type in a value cell.
  script::add_answers({"cell * 5001 2 1 0", "cell * 5001 4 1 1", "cell * 5001 3 1 0.75", "ok"});
  int kind = 0;
  win_message m;
  std::vector<std::string> seen;
  for (;;) {
    wmessage(kind, m);
    if (kind == PushButtonMsg) break;
    if (kind == FieldChanged && m.value1 == m.value2) cw::wgridactualizecode(m, 2, "(f10.3)");
  }
  EXPECT_EQ(cell(1, 1).fg, rgb(0, 0, 0));   // cleared: black, even though the model shares the number
  EXPECT_EQ(cell(1, 1).text, "0.125");      // rewritten in the dialog's format
  EXPECT_EQ(cell(3, 1).fg, rgb(0, 0, 255)); // ticked: blue
  EXPECT_FLOAT_EQ(cw::codecol, 1.0f);
  EXPECT_FLOAT_EQ(tp::A(1, 1), 41.0f);      // the model is not touched
  // A move between two cells, and a value column, repaint nothing.
  win_message move{0, 5001, 5001, 1 + 65536, 2 + 65536};
  cell(1, 1).fg = rgb(1, 2, 3);
  cw::wgridactualizecode(move, 2, "(f10.3)");
  win_message value_col{0, 5001, 5001, 1 + 65536, 1 + 65536};
  cw::wgridactualizecode(value_col, 2, "(f10.3)");
  EXPECT_EQ(cell(1, 1).fg, rgb(1, 2, 3));
  // A value cell without a number stops the repaint.
  wgridclearcell(5001, 1, 1);
  cell(1, 1).fg = rgb(1, 2, 3);
  win_message click{0, 5001, 5001, 2 + 65536, 2 + 65536};
  cw::wgridactualizecode(click, 2, "(f10.3)");
  EXPECT_EQ(cell(1, 1).fg, rgb(1, 2, 3));
  EXPECT_EQ(infoerror(1), ErrNone);
}

TEST_F(Codewords, NameListsFollowTheModelsOrder) {
  codes_test::reset_model(2, 2);
  tp::NATOM(1) = 2, tp::NATOM(2) = 1, tp::NVK(1) = 1;
  tp::AGLB(1, 2) = 11.0f, tp::AGLB(1, 1) = 21.0f;           // pattern 1 listed first
  tp::APAR(2, 1, 1) = 31.0f, tp::APAR(1, 1, 2) = 41.0f, tp::APAR(1, 1, 1) = 51.0f;
  tp::A(1, 1) = 61.0f, tp::A(2, 1) = 61.0f;                 // two atoms, one number
  tp::ATEXT(1) = "O1", tp::ATEXT(2) = "O2";
  tp::A(3, 2) = 1.0f;                                       // marked, no number yet
  tp::AVK(1, 1, 2) = -71.0f;
  auto names = [](const std::vector<std::string>& l, int n) { return std::vector<std::string>(l.begin(), l.begin() + n); };
  auto glb = [](int k, int p) { std::string s; engine::tessival_names_mod::get_namepar_glb(k, p, s); return s; };
  auto par = [](int ph, int j, int p) { std::string s; engine::tessival_names_mod::get_namepar_par(ph, j, p, s); return s; };
  auto xl = [](int a, int j, int ph) { std::string s; engine::tessival_names_mod::get_namepar_xl(a, j, ph, s); return s; };
  auto vk = [](int ph, int v, int c) { std::string s; engine::tessival_names_mod::get_namepar_propg(ph, v, c, s); return s; };
  cw::nr_glb = cw::nr_xl = cw::nr_par = cw::nr_nvk = 0;
  for (const char* key : {"GLB", "xl", "Par", "nvk"}) cw::get_refinablenames(key);
  ASSERT_EQ(cw::nr_glb, 2);
  EXPECT_EQ(names(cw::name_refinable_glb, 2), (std::vector<std::string>{glb(1, 1), glb(1, 2)}));
  ASSERT_EQ(cw::nr_par, 3);
  EXPECT_EQ(names(cw::name_refinable_par, 3), (std::vector<std::string>{par(1, 1, 1), par(2, 1, 1), par(1, 1, 2)}));
  ASSERT_EQ(cw::nr_xl, 2);
  EXPECT_EQ(names(cw::name_refinable_xl, 2), (std::vector<std::string>{xl(1, 1, 1), xl(2, 1, 1)}));
  EXPECT_NE(cw::name_refinable_xl[0], cw::name_refinable_xl[1]);
  ASSERT_EQ(cw::nr_nvk, 1);
  EXPECT_EQ(cw::name_refinable_nvk[0], vk(1, 1, 2));

  // Keys that name no group change nothing; an empty group keeps the old list.
  for (const char* key : {"", "g", "zz", "x"}) cw::get_refinablenames(key);
  EXPECT_EQ(cw::nr_glb, 2);
  tp::AGLB(1, 2) = 0.0f, tp::AGLB(1, 1) = 1.0f;
  cw::get_refinablenames("glbxyz");
  EXPECT_EQ(cw::nr_glb, 0);
  EXPECT_EQ(cw::name_refinable_glb.size(), 2u);
  cw::del_refinablenames();
  EXPECT_TRUE(cw::name_refinable_xl.empty());
  EXPECT_EQ(cw::nr_xl, 2);
}

TEST_F(Codewords, CodesMarkedWithoutNumbersListNothing) {
  codes_test::reset_model(1, 1);
  tp::NATOM(1) = 1, tp::NVK(1) = 1;
  tp::A(1, 1) = 1.0f, tp::AGLB(1, 1) = -1.0f, tp::APAR(1, 1, 1) = 1.0f, tp::AVK(1, 1, 1) = 1.0f;
  for (const char* key : {"glb", "xl", "par", "nvk"}) cw::get_refinablenames(key);
  EXPECT_EQ(cw::nr_glb + cw::nr_xl + cw::nr_par + cw::nr_nvk, 0);
  cw::del_refinablenames();
}

}  // namespace
