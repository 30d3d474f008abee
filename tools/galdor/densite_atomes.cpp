// Densities of the elements 1 to 96 (element_tables.cpp); astatine and
// francium have none (0). The eleven gases hold grams per litre.
#include <algorithm>
#include <iterator>

#include "tools/galdor/element_tables.h"
#include "tools/galdor/parametres_module.h"
#include "tools/galdor/tables.h"

namespace galdor::densite_atomes {

namespace {
const int gaz[] = {1, 2, 7, 8, 9, 10, 17, 18, 36, 54, 86};  // H He N O F Ne Cl Ar Kr Xe Rn
}

bool densite_gazeuse(int Z) { return std::find(std::begin(gaz), std::end(gaz), Z) != std::end(gaz); }

void definition_densite_atome() {
  for (int z = 1; z <= 96; ++z) parametres_module::atomic(z).densite = element_tables::densite[z - 1];
}

}  // namespace galdor::densite_atomes
