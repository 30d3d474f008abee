// Neutron scattering data of the elements and of the three isotope entries
// (element_tables.cpp); every other record holds 0, which means no value.
#include "tools/galdor/element_tables.h"
#include "tools/galdor/parametres_module.h"
#include "tools/galdor/tables.h"

namespace galdor::neutrons_data {

void definition_data_neutrons() {
  using namespace parametres_module;
  for (int i = 1; i <= n_records; ++i) atomic(i).bcoh = 0;
  for (int i = 1; i <= n_records; ++i) atomic(i).SEDinc = 0;
  for (int i = 1; i <= n_records; ++i) atomic(i).SEA = 0;
  for (const element_tables::neutron_row& r : element_tables::neutrons) {
    atome_type& a = atomic(r.index);
    a.bcoh = r.bcoh;
    a.SEDinc = r.SEDinc;
    a.SEA = r.SEA;
  }
}

}  // namespace galdor::neutrons_data
