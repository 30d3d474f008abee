// X-ray mass attenuation coefficients and total interaction cross-sections
// for Mo, Cu and Co K-alpha radiation, elements 1 to 98; 99 to 103 hold -1
// (no data).
#include "tools/galdor/element_tables.h"
#include "tools/galdor/parametres_module.h"
#include "tools/galdor/tables.h"

namespace galdor::coef_absorption_massique {

void tabl_coef_absorption_massique() {
  using namespace parametres_module;
  for (int z = 1; z <= n_shown; ++z) {
    atome_type& a = atomic(z);
    a.cam_Mo_Ka = a.cam_Cu_Ka = a.cam_Co_Ka = -1.0f;
    a.tics_Mo_Ka = a.tics_Cu_Ka = a.tics_Co_Ka = -1.0f;
  }
  for (int z = 1; z <= 98; ++z) {
    const element_tables::xray_row& r = element_tables::xrays[z - 1];
    atome_type& a = atomic(z);
    a.cam_Mo_Ka = r.cam_Mo_Ka;
    a.cam_Cu_Ka = r.cam_Cu_Ka;
    a.cam_Co_Ka = r.cam_Co_Ka;
    a.tics_Mo_Ka = r.tics_Mo_Ka;
    a.tics_Cu_Ka = r.tics_Cu_Ka;
    a.tics_Co_Ka = r.tics_Co_Ka;
  }
}

}  // namespace galdor::coef_absorption_massique
