/*
 * Fills the element store, then creates the table window, draws into it and enters the event loop.
 * The order in run is fixed: drawing needs the symbols, positions and steps from the store and the
 * handle of the created window.
 */
#include "tools/galdor/programme.h"

#include "tools/galdor/fenetres.h"
#include "tools/galdor/parametres_module.h"
#include "tools/galdor/tables.h"

namespace galdor {

void fill_element_store() {
  parametres_module::initialisation_parametres();
  atome_data::definition_data_atomes();
  neutrons_data::definition_data_neutrons();
  configuration_electronique::definition_config_electr();
  densite_atomes::definition_densite_atome();
  masse_atomique::definition_masse_atome();
  rayon_atomique::definition_rayon_atome();
  structure_data::definition_data_structure();
  coef_absorption_massique::tabl_coef_absorption_massique();
  positions::definition_positions();
}

void run() {
  fill_element_store();
  fenetres::create_fenetre_principale();
  fenetres::dessin_tableau();
  realwin::realwin_loop();
}

}  // namespace galdor
