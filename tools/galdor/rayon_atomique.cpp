// Atomic radii of the elements 1 to 84 and 86 to 95; every other record 0 (no value).
#include "tools/galdor/element_tables.h"
#include "tools/galdor/parametres_module.h"
#include "tools/galdor/tables.h"

namespace galdor::rayon_atomique {

void definition_rayon_atome() {
  using namespace parametres_module;
  for (int i = 1; i <= n_records; ++i) atomic(i).rayon = 0;
  for (int z = 1; z <= 95; ++z)
    if (z != 85) atomic(z).rayon = element_tables::rayon[z - 1];
}

}  // namespace galdor::rayon_atomique
