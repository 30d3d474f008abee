// Fuzz target of the resolution-file readers that the engine's reader does
// not share: the editor's (its resolution-file dialog reads a file into its
// record and writes the record back) and the indexers' (the instrument of the
// control file they write, on the script backend of the kit). The first byte
// of an input chooses the kind the editor reads the file as (-1 to 6); the
// rest is the file. Besides crashes, hangs and sanitizer reports (float-cast
// overflow included), it checks that the record stays within its tables,
// that the lines the editor writes hold usable numbers and read back into the
// same tables, and that the indexers' record holds finite values.
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "editor/scrivel_irf.h"
#include "fuzz_check.h"
#include "fuzz_tool_run.h"
#include "indexing/common/irf_file.h"
#include "platform/script/script.h"

namespace st = scrivel::scrivel_templates;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1 || size > 8192) return 0;
  fuzz_tool::scratch here("irf");
  const int kind = static_cast<int>(data[0] % 8) - 1;
  fuzz_tool::write("f.irf", std::string_view(reinterpret_cast<const char*>(data + 1), size - 1));

  // The editor: read, write back, read again.
  (void)st::type_irf_file("f.irf");
  st::irf_record rec;
  std::string message;
  std::vector<std::string> warnings;
  if (st::read_irf_record("f.irf", kind, rec, message, warnings)) {
    check(rec.n_uvw >= 0 && rec.n_uvw <= st::irf_max_rows);
    check(rec.irf_npoints <= st::irf_max_points);
    rec.irf_ireso = kind;
    const std::vector<std::string> lines = st::irf_lines(rec);
    {
      std::ofstream out("g.irf", std::ios::binary);
      for (std::size_t i = 0; i < lines.size(); ++i) {
        if (i > 0) fuzz_tool::numbers_usable(lines[i]);
        out << lines[i] << '\n';
      }
    }
    st::irf_record back;
    check(st::read_irf_record("g.irf", kind, back, message, warnings));
    if (kind >= 1 && kind <= 3) check(back.n_uvw == (rec.ich_uvw ? rec.n_uvw : 0));
    if (kind == 4) check(back.irf_npoints == std::max(0, rec.irf_npoints));
  } else {
    check(!message.empty());
  }

  // The indexers: a JOBT line without a word asks for a box, answered here.
  platform::script::install(std::vector<std::string>(64, "ok"));
  indexing::irf_module::irf_record r;
  r.file_name = "f.irf";
  if (indexing::irf_module::read_irf_file(r)) {
    for (float v : {r.lambda1, r.lambda2, r.ratio, r.thmin, r.step, r.thmax, r.cthm, r.psd, r.p1, r.p2, r.p3, r.a1,
                    r.a2, r.a3, r.U, r.V, r.W, r.X, r.Y})
      check(std::isfinite(v));
  }
  platform::script::uninstall();
  return 0;
}
