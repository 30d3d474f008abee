// The writers of DXF, CGM and PCX on small lists: the clip applied where the
// format has none, long metafile elements split into partitions and read
// back whole, run lengths over 63 and bytes that look like counts, and the
// joining of two lists.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/kit/hardcopy.h"
#include "test_temp.h"

namespace {

namespace fs = std::filesystem;
namespace kit = platform::kit;
using kit::op;

std::string bytes_of(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// A list in pixels of a 200 x 100 page.
struct list_builder {
  kit::drawable d;
  void push(op k, double a = 0, double b = 0, double c = 0, double e = 0, bool fill = false, int arg = 0) {
    kit::draw_op o{k, true, fill, arg, a, b, c, e};
    d.ops.push_back(o);
  }
  void polygon(const std::vector<double>& xy, bool fill) {
    push(op::polygon, static_cast<double>(d.points.size()), static_cast<double>(xy.size() / 2), 0, 0, fill);
    d.points.insert(d.points.end(), xy.begin(), xy.end());
  }
  void text(double x, double y, const std::string& t) {
    d.texts.push_back(t);
    push(op::text, x, y, 0, 0, false, static_cast<int>(d.texts.size()) - 1);
  }
};

// DXF group codes and values as pairs.
std::vector<std::pair<int, std::string>> dxf_pairs(const std::string& text) {
  std::istringstream in(text);
  std::vector<std::pair<int, std::string>> r;
  std::string code, value;
  while (std::getline(in, code) && std::getline(in, value)) r.emplace_back(std::stoi(code), value);
  return r;
}
// The entities of the ENTITIES section: kind and its group values.
struct entity {
  std::string kind;
  std::vector<std::pair<int, std::string>> groups;
  double get(int code) const {
    for (const auto& [c, v] : groups)
      if (c == code) return std::stod(v);
    return NAN;
  }
};
std::vector<entity> dxf_entities(const std::string& text) {
  const auto p = dxf_pairs(text);
  std::vector<entity> r;
  bool in = false;
  for (size_t i = 0; i < p.size(); ++i) {
    if (p[i] == std::pair<int, std::string>{2, "ENTITIES"}) in = true;
    if (!in) continue;
    if (p[i].first == 0) {
      if (p[i].second == "ENDSEC") break;
      r.push_back({p[i].second, {}});
    } else if (!r.empty()) {
      r.back().groups.push_back(p[i]);
    }
  }
  return r;
}

TEST(HardcopyWriters, DxfClipsLinesFillsAndTexts) {
  list_builder l;
  l.push(op::pen, 0, 0, 0, 0, false, kit::rgb(255, 0, 0));
  l.push(op::brush, 0, 0, 0, 0, false, kit::rgb(0, 0, 255));
  l.push(op::line, 0, 50, 200, 50);                    // unclipped
  l.push(op::clip, 50, 20, 150, 80, true);
  l.push(op::line, 0, 30, 200, 30);                    // cut at x 50 and 150
  l.push(op::line, 0, 10, 200, 10);                    // wholly outside: left out
  l.polygon({100, 40, 180, 40, 180, 60, 100, 60}, true);  // cut at x 150
  l.text(10, 40, "outside");
  l.text(60, 40, "inside \xc3\x85");                    // Å in UTF-8
  l.push(op::clip, 0, 0, 0, 0, false);
  const fs::path dir = test_temp_path("dxf_writer");
  fs::create_directories(dir);
  const fs::path f = dir / "t.dxf";
  ASSERT_TRUE(kit::write_dxf(l.d, 200, 100, f.string()));
  const auto es = dxf_entities(bytes_of(f));
  std::vector<entity> lines, solids, texts;
  for (const entity& e : es) {
    if (e.kind == "LINE") lines.push_back(e);
    if (e.kind == "SOLID") solids.push_back(e);
    if (e.kind == "TEXT") texts.push_back(e);
  }
  // The first line whole, y upwards; the second cut; four outline edges of
  // the polygon cut to three pieces inside; the third line gone.
  ASSERT_GE(lines.size(), 2u);
  EXPECT_DOUBLE_EQ(lines[0].get(10), 0);
  EXPECT_DOUBLE_EQ(lines[0].get(11), 200);
  EXPECT_DOUBLE_EQ(lines[0].get(20), 50);
  EXPECT_DOUBLE_EQ(lines[0].get(62), 1);  // red
  EXPECT_DOUBLE_EQ(lines[1].get(10), 50);
  EXPECT_DOUBLE_EQ(lines[1].get(11), 150);
  EXPECT_DOUBLE_EQ(lines[1].get(20), 70);
  for (const entity& e : lines) {
    EXPECT_NE(e.get(20), 90.0);
    for (int c : {10, 11}) EXPECT_LE(e.get(c), 200.0);
  }
  ASSERT_EQ(solids.size(), 1u);
  for (int c : {10, 11, 12, 13}) {
    EXPECT_GE(solids[0].get(c), 100.0);
    EXPECT_LE(solids[0].get(c), 150.0);
  }
  EXPECT_DOUBLE_EQ(solids[0].get(62), 5);  // blue
  ASSERT_EQ(texts.size(), 1u);
  std::string value;
  for (const auto& [c, v] : texts[0].groups)
    if (c == 1) value = v;
  EXPECT_EQ(value, "inside \xc5");  // one byte of the Windows code page
  fs::remove_all(dir);
}

// The elements of a binary metafile, partitions joined.
struct cgm_element {
  int cls, id;
  std::string params;
};
std::vector<cgm_element> read_cgm(const std::string& b) {
  std::vector<cgm_element> r;
  size_t at = 0;
  auto word = [&](size_t i) { return static_cast<unsigned>(static_cast<unsigned char>(b[i]) << 8 | static_cast<unsigned char>(b[i + 1])); };
  while (at + 2 <= b.size()) {
    const unsigned h = word(at);
    at += 2;
    cgm_element e{static_cast<int>(h >> 12), static_cast<int>((h >> 5) & 0x7F), {}};
    unsigned len = h & 0x1F;
    if (len < 31) {
      e.params = b.substr(at, len);
      at += len + len % 2;
    } else {
      bool more = true;
      while (more) {
        const unsigned l = word(at);
        at += 2;
        more = (l & 0x8000) != 0;
        e.params += b.substr(at, l & 0x7FFF);
        at += l & 0x7FFF;
      }
      at += e.params.size() % 2;
    }
    r.push_back(e);
  }
  EXPECT_EQ(at, b.size());
  return r;
}
int16_t s16(const std::string& p, size_t i) {
  return static_cast<int16_t>(static_cast<unsigned char>(p[i]) << 8 | static_cast<unsigned char>(p[i + 1]));
}

TEST(HardcopyWriters, CgmLongElementsInPartitionsAndClampedCoordinates) {
  list_builder l;
  l.push(op::pen, 0, 0, 0, 0, false, kit::rgb(10, 20, 30));
  // 10000 vertices: 40000 bytes of points, more than one partition holds.
  std::vector<double> xy;
  for (int k = 0; k < 10000; ++k) xy.insert(xy.end(), {100 + 50 * std::cos(k * 0.001), 50 + 40 * std::sin(k * 0.001)});
  l.polygon(xy, false);
  // Coordinates beyond the integers of the metafile, and not numbers.
  l.push(op::line, -1e9, 50, NAN, 1e12);
  l.text(20, 30, "T");
  const auto els = read_cgm(kit::cgm_bytes(l.d, 200, 100));
  ASSERT_GE(els.size(), 4u);
  EXPECT_EQ(els.front().cls, 0);
  EXPECT_EQ(els.front().id, 1);
  EXPECT_EQ(els.back().cls, 0);
  EXPECT_EQ(els.back().id, 2);
  bool polygon = false, line = false, text = false;
  for (const cgm_element& e : els) {
    if (e.cls == 4 && e.id == 7) {
      polygon = true;
      ASSERT_EQ(e.params.size(), 40000u);
      EXPECT_EQ(s16(e.params, 0), 150);
      EXPECT_EQ(s16(e.params, 2), 50);  // y upwards: 100 - 50
    }
    if (e.cls == 4 && e.id == 1) {
      line = true;
      ASSERT_EQ(e.params.size(), 8u);
      EXPECT_EQ(s16(e.params, 0), -32768);
      EXPECT_EQ(s16(e.params, 4), 0);
      EXPECT_EQ(s16(e.params, 6), -32768);  // 100 - 1e12
    }
    if (e.cls == 4 && e.id == 4) {
      text = true;
      EXPECT_EQ(e.params.substr(6), std::string("\x01T", 2));
    }
    if (e.cls == 5 && e.id == 4) {
      EXPECT_EQ(e.params.substr(0, 3), std::string("\x0a\x14\x1e", 3));
    }
  }
  EXPECT_TRUE(polygon && line && text);
}

TEST(HardcopyWriters, PcxRunLengthsReadBack) {
  // An odd width (the scan line padded to even), runs over 63, and bytes of
  // 0xC0 and above standing alone.
  const int w = 131, h = 3;
  std::vector<kit::colour> px(static_cast<size_t>(w * h));
  for (int r = 0; r < h; ++r)
    for (int c = 0; c < w; ++c)
      px[static_cast<size_t>(r * w + c)] = r == 0 ? kit::rgb(200, 0, 255) : r == 1 ? kit::rgb(c, 255 - c, c % 7 * 40)
                                                                                     : kit::rgb(0xC1, c < 70 ? 0 : 0xFF, 3);
  const fs::path dir = test_temp_path("pcx_writer");
  fs::create_directories(dir);
  const fs::path f = dir / "t.pcx";
  ASSERT_TRUE(kit::write_pcx(px, w, h, f.string()));
  const std::string b = bytes_of(f);
  ASSERT_GT(b.size(), 128u);
  const int line = static_cast<unsigned char>(b[66]) | static_cast<unsigned char>(b[67]) << 8;
  EXPECT_EQ(line, 132);
  std::vector<unsigned char> d;
  for (size_t i = 128; i < b.size();) {
    const unsigned char c = static_cast<unsigned char>(b[i++]);
    if (c >= 0xC0) {
      ASSERT_LT(i, b.size());
      EXPECT_GE(c & 0x3F, 1);
      d.insert(d.end(), c & 0x3F, static_cast<unsigned char>(b[i++]));
    } else {
      d.push_back(c);
    }
  }
  ASSERT_EQ(d.size(), static_cast<size_t>(3 * line * h));
  for (int r = 0; r < h; ++r)
    for (int c = 0; c < w; ++c) {
      const size_t at = static_cast<size_t>(3 * line * r + c);
      EXPECT_EQ(kit::rgb(d[at], d[at + line], d[at + 2 * line]), px[static_cast<size_t>(r * w + c)]) << r << " " << c;
    }
  // Wrong sizes and an unknown picture extension write nothing.
  EXPECT_FALSE(kit::write_pcx(px, w + 1, h, (dir / "bad.pcx").string()));
  std::string why;
  EXPECT_FALSE(kit::write_bitmap(kit::drawable{}, 10, 10, (dir / "t.tif").string(), &why));
  EXPECT_NE(why.find(".tif"), std::string::npos);
  EXPECT_FALSE(fs::exists(dir / "bad.pcx"));
  EXPECT_FALSE(fs::exists(dir / "t.tif"));
  fs::remove_all(dir);
}

TEST(HardcopyWriters, PicturesOfTheLongestNameAFolderTakes) {
  // Names of 255 bytes (the most a name holds) and of 250, in a folder with a
  // full stop, a blank and an apostrophe: each picture is written under its
  // own name and no temporary stays beside it (".part" did not fit the
  // longest names, and their pictures were refused).
  const fs::path dir = test_temp_path("bitmap_long_names") / "run.2026 l'x";
  fs::create_directories(dir);
  fs::create_directories(dir.parent_path() / "runtime");
  fs::permissions(dir.parent_path() / "runtime", fs::perms::owner_all);
  // Qt's image writers keep their runtime folder in the test's own folder.
  ::setenv("XDG_RUNTIME_DIR", (dir.parent_path() / "runtime").string().c_str(), 1);
  kit::drawable d;
  d.ops.push_back({op::rectangle, false, false, 0, 0.1, 0.1, 0.8, 0.8});
  struct row {
    const char* extension;
    std::size_t length;
  };
  for (const row& r : {row{".png", 255}, row{".bmp", 255}, row{".pcx", 255}, row{".PNG", 250}, row{".pcx", 247}}) {
    const std::string name = std::string(r.length - 4, 'L') + r.extension;
    std::string why;
    EXPECT_TRUE(kit::write_bitmap(d, 10, 10, (dir / name).string(), &why)) << r.extension << " " << r.length << " " << why;
    std::vector<std::string> files;
    for (const auto& e : fs::directory_iterator(dir)) files.push_back(e.path().filename().string());
    ASSERT_EQ(files.size(), 1u) << r.extension << " " << r.length;
    EXPECT_EQ(files[0], name);
    EXPECT_GT(fs::file_size(dir / name), 0u);
    fs::remove(dir / name);
  }
  EXPECT_EQ(kit::staging_name("a/b.png"), "a/b.png.part");
  fs::remove_all(dir.parent_path());
}

TEST(HardcopyWriters, AppendedListKeepsItsTextsAndPoints) {
  list_builder a, b;
  a.text(1, 2, "first");
  a.polygon({0, 0, 1, 0, 1, 1}, true);
  b.polygon({5, 5, 6, 5, 6, 6, 5, 6}, false);
  b.text(3, 4, "second");
  kit::append_drawing(a.d, b.d);
  ASSERT_EQ(a.d.ops.size(), 4u);
  EXPECT_EQ(a.d.texts[static_cast<size_t>(a.d.ops[3].arg)], "second");
  const auto& p = a.d.ops[2];
  EXPECT_EQ(p.b, 4);
  EXPECT_EQ(a.d.points[static_cast<size_t>(p.a)], 5);
  EXPECT_EQ(a.d.points[static_cast<size_t>(p.a) + 7], 6);
}

}  // namespace
