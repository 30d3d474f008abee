// Where the extension of a file's own name starts: a full stop in a folder's
// name is not one, with either separator.
#include <gtest/gtest.h>

#include <string>

#include "crystlib/otl_file_names.h"

namespace {

namespace fn = crystlib::file_names;
constexpr std::size_t none = std::string::npos;

TEST(FileNames, ExtensionDotOfTheFilesOwnName) {
  const struct {
    const char* path;
    std::size_t dot;
  } rows[] = {
      {"sic_zn", none},
      {"sic_zn.dat", 6},
      {"data.v2.dat", 4},             // the first full stop
      {"run.2026/x", none},           // a folder's full stop
      {"run.2026/x.pcr", 10},
      {"a.b/c.d/e", none},
      {"C:\\run.1\\scan.xy", 13},     // Windows separators
      {"mixed.1/sub.2\\n.a", 15},
      {"run.2026/", none},            // a trailing separator: no name
      {"x.dat\\", none},
      {"", none},
      {".profile", 0},                // a name that starts with a full stop
      {"dir.v1/.hidden", 7},
      {"../x", none},                 // '..' folders
      {"..\\..\\job.pcr", 9},
      {"..", 0},
      {"a/..", 2},
  };
  for (const auto& r : rows) EXPECT_EQ(fn::name_extension_dot(r.path), r.dot) << '"' << r.path << '"';
}

TEST(FileNames, OtherSeparatorsEndTheFolderPartToo) {
  // The engine also ends a folder part at the ':' of a drive.
  const struct {
    const char* path;
    std::size_t with_colon, without;
  } rows[] = {
      {"C:job.pcr", 5, 5},
      {"d.v:job", none, 1},
      {"d.v:job.pcr", 7, 1},
      {"x.y/d.v:job", none, 5},
      {"d.v:x\\y.z", 7, 7},
  };
  for (const auto& r : rows) {
    EXPECT_EQ(fn::name_extension_dot(r.path, "/\\:"), r.with_colon) << r.path;
    EXPECT_EQ(fn::name_extension_dot(r.path), r.without) << r.path;
  }
}

}  // namespace
