/*
 * Sets the table's grid steps and pointer tolerances, and cuts texts to the length limits of the
 * record fields.
 */
#include "tools/galdor/parametres_module.h"

#include "crystlib/ftext.h"

namespace galdor::parametres_module {

void initialisation_parametres() {
  step_x = 0.05f;
  step_y = 0.1f;
  Critere_x = 0.02f;
  critere_y = 0.03f;
}

void set_text(std::string& field, std::string_view text, int length) {
  field = crystlib::cut(text, static_cast<std::size_t>(length));
}

}  // namespace galdor::parametres_module
