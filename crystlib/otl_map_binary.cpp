// Module map_binary: records of the binary density-map files.
#include "crystlib/otl_map_binary.h"

#include <algorithm>
#include <bit>

#include "crystlib/ftext.h"
#include "crystlib/units.h"

namespace crystlib::map_binary {

namespace ct = crystlib::crystal_types;
namespace cs = crystlib::crystallographic_symmetry;

// Shifting instead of copying memory fixes the byte order on any host: 228 (0xE4) is appended as
// E4 00 00 00. The integer, real and logical fields all pass through here.
void record::u32(std::uint32_t v) {
  for (int k = 0; k < 4; ++k) b.push_back(static_cast<std::uint8_t>(v >> (8 * k)));
}

// The bit pattern is kept, not the numeric value, so NaN and negative zero survive unchanged.
void record::f32(float v) { u32(std::bit_cast<std::uint32_t>(v)); }

// Cutting comes before padding, so the field takes len bytes whatever the length of s, and the
// fields after it keep their offsets.
void record::text(std::string_view s, std::size_t len) {
  const std::string t = pad(s.substr(0, std::min(s.size(), len)), len);
  b.insert(b.end(), t.begin(), t.end());
}

void record::vec(const vec3f& v) {
  for (int k = 1; k <= 3; ++k) f32(v(k));
}

// The row index runs fastest: m(1,1), m(2,1), m(3,1), then m(1,2).
void record::mat(const mat3f& m) {
  for (int j = 1; j <= 3; ++j)
    for (int i = 1; i <= 3; ++i) f32(m(i, j));
}

bytes cell_image(const ct::Cell_Type& c) {
  record r;
  r.vec(c.cell);
  r.vec(c.ang);
  r.vec(c.cell_std);
  r.vec(c.ang_std);
  r.vec(c.rcell);
  r.vec(c.rang);
  r.mat(c.GD);
  r.mat(c.GR);
  r.mat(c.Cr_Orth_cel);
  r.mat(c.Orth_Cr_cel);
  r.f32(c.CellVol);
  r.f32(c.RCellVol);
  r.text(c.CartType, 1);
  // Fills the single character up to a 4-byte field: 224 bytes of reals + 1 + 3 = 228.
  r.zeros(3);
  return r.b;
}

bytes group_image(const cs::group_symmetry_type& g) {
  record r;
  r.i32(g.NumSpg);
  r.text(g.SPG_Symb, 20);
  r.text(g.Hall, 16);
  r.text(g.CrystalSys, 12);
  r.text(g.Laue, 5);
  r.text(g.PG, 5);
  r.text(g.Info, 5);
  r.text(g.SG_setting, 80);
  // The integer and the seven texts end at byte 147; this byte puts the logical at offset 148, a
  // multiple of 4.
  r.zeros(1);
  r.logical(g.Hexa);
  r.text(g.SPG_lat, 1);
  r.text(g.SPG_latsy, 2);
  r.zeros(1);
  r.i32(g.NumLat);
  for (int j = 1; j <= cs::Max_Lat_Trans; ++j)
    for (int i = 1; i <= 3; ++i) r.f32(g.Latt_trans(i, j));
  r.text(g.Bravais, 51);
  r.text(g.Centre, 80);
  // 51 + 80 characters make 131 bytes, and one more restores the 4-byte alignment.
  r.zeros(1);
  r.i32(g.Centred);
  r.vec(g.Centre_coord);
  r.i32(g.NumOps);
  r.i32(g.Multip);
  r.i32(g.Num_gen);
  // The full table is written whatever Multip says, which keeps the image size constant; each
  // operator takes 36 + 12 = 48 bytes.
  for (int k = 1; k <= cs::Max_SymOps; ++k) {
    const auto& op = g.SymOp(k);
    for (int j = 1; j <= 3; ++j)
      for (int i = 1; i <= 3; ++i) r.i32(op.Rot(i, j));
    r.vec(op.Tr);
  }
  // The symbols form a block of their own after all the operators, not interleaved with them.
  for (int k = 1; k <= cs::Max_SymOps; ++k) r.text(g.SymopSymb(k), 40);
  r.i32(g.Wyckoff.num_orbit);
  for (int m = 1; m <= cs::Max_Orbits; ++m) {
    const auto& o = g.Wyckoff.orbit(m);
    r.i32(o.multp);
    r.text(o.site, 6);
    // 6 + 2 = 8, so norb starts on a multiple of 4.
    r.zeros(2);
    r.i32(o.norb);
    r.text(o.str_orig, 40);
    for (int p = 1; p <= cs::Max_Orbit_Pos; ++p) r.text(o.str_orbit(p), 40);
  }
  for (int j = 1; j <= 2; ++j)
    for (int i = 1; i <= 3; ++i) r.f32(g.R_Asym_Unit(i, j));
  return r.b;
}

bytes atom_image(const atom_module::atom_type& a) {
  record r;
  r.text(a.Lab, 10);
  r.text(a.ChemSymb, 2);
  r.text(a.SfacSymb, 4);
  r.logical(a.Active);
  r.i32(a.Z);
  r.i32(a.Mult);
  r.vec(a.X);
  r.vec(a.X_Std);
  r.vec(a.MX);
  for (int k = 1; k <= 3; ++k) r.i32(a.LX(k));
  r.f32(a.Occ);
  r.f32(a.Occ_Std);
  r.f32(a.MOcc);
  r.i32(a.LOcc);
  r.f32(a.Biso);
  r.f32(a.Biso_std);
  r.f32(a.MBiso);
  r.i32(a.LBiso);
  r.text(a.Utype, 4);
  r.text(a.ThType, 5);
  // 4 + 5 + 3 = 12 bytes, so the reals that follow stay aligned.
  r.zeros(3);
  for (int k = 1; k <= 6; ++k) r.f32(a.U(k));
  for (int k = 1; k <= 6; ++k) r.f32(a.U_std(k));
  r.f32(a.Ueq);
  for (int k = 1; k <= 6; ++k) r.f32(a.MU(k));
  for (int k = 1; k <= 6; ++k) r.i32(a.LU(k));
  r.f32(a.Charge);
  r.f32(a.Moment);
  r.zeros(64);
  return r.b;
}

int write_records_replacing(const std::string& file, const std::vector<bytes>& records, std::string* msg) {
  std::string image;
  std::size_t total = 0;
  // The 8 extra bytes are the two length fields: a 228-byte cell record takes 236 in the file.
  for (const bytes& b : records) total += b.size() + 8;
  image.reserve(total);
  for (const bytes& b : records) {
    // The length counts the payload alone, and the same four bytes go before and after it; an
    // empty record becomes two zero lengths.
    record len;
    len.u32(static_cast<std::uint32_t>(b.size()));
    image.append(reinterpret_cast<const char*>(len.b.data()), 4);
    image.append(reinterpret_cast<const char*>(b.data()), b.size());
    image.append(reinterpret_cast<const char*>(len.b.data()), 4);
  }
  // The unit layer's replacing writer: a temporary created beside the file,
  // every write checked, flushed to disk and renamed into place.
  std::string why;
  if (units::write_bytes_replacing(file, image, &why) == 0) return 0;
  // On success msg is left as the caller had it.
  if (msg) *msg = why;
  // The result code depends on the exact text "open"; any other reason counts as a write failure.
  return why == "open" ? 1 : 2;
}

}  // namespace crystlib::map_binary
