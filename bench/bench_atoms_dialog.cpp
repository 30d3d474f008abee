// The editor's atoms dialog on a 500-atom phase with the Qt backend
// (offscreen without a display): the model's atoms filled into the grids
// with their codeword colours, the dialog shown and closed.
#include <benchmark/benchmark.h>

#include <string>

#include "editor/resources.h"
#include "editor/scrivel_files.h"
#include "editor/scrivel_refine.h"
#include "engine/afpd_par.h"
#include "engine/dfinou.h"
#include "platform/kit/kit.h"
#include "platform/winteracter/winteracter.h"

namespace tp = engine::tessival_params;
namespace ti = engine::tessival_inout;
namespace si = scrivel::scrivel_initialize;
namespace sr = scrivel::scrivel_refinement;

namespace {

void BM_AtomsDialog500FillAndShow(benchmark::State& state) {
  winteracter::set_resources(scrivel::resources());
  ti::FILENAM = std::string(EXAMPLES_DIR) + "/sic_zn/sic_zn";
  platform::kit::kit().script.add("ok");  // an error box, if the example cannot be read
  if (!si::read_pcrfile() || !tp::set_atom_count(1, 500)) {
    state.SkipWithError("the example cannot be read");
    return;
  }
  platform::kit::kit().script.clear();
  tp::JBT(1) = 0;
  for (int a = 1; a <= 500; ++a) {
    tp::ATEXT(a) = "A" + std::to_string(a % 1000);
    tp::NTYP(a) = "O";
    tp::N_T(a) = a % 3 == 0 ? 2 : 0;
    for (int s = 1; s <= 18; ++s) {
      tp::XL(a, s) = 0.001f * static_cast<float>(a + s);
      tp::A(a, s) = s <= 3 ? 10.0f * static_cast<float>(a * 3 + s) + 1.0f : 0.0f;
    }
  }
  for (auto _ : state) {
    platform::kit::kit().script.add("cancel");
    sr::dialog_refpha_atoms(1);
  }
  state.SetLabel(platform::kit::be().name());
}
BENCHMARK(BM_AtomsDialog500FillAndShow)->Unit(benchmark::kMillisecond)->Iterations(10);

}  // namespace
