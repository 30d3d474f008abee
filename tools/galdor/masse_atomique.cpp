// Atomic weights of the elements 1 to 107 and of deuterium (record 201).
#include "tools/galdor/element_tables.h"
#include "tools/galdor/parametres_module.h"
#include "tools/galdor/tables.h"

namespace galdor::masse_atomique {

void definition_masse_atome() {
  using parametres_module::atomic;
  for (int z = 1; z <= 107; ++z) atomic(z).masse = element_tables::masse[z - 1];
  atomic(201).masse = element_tables::masse_deuterium;
}

}  // namespace galdor::masse_atomique
