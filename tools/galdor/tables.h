// The table initialisers of the element store: each writes its own fields of
// `atomic` once at start-up (one source file per initialiser).
#pragma once

namespace galdor {

namespace atome_data { void definition_data_atomes(); }                     // symbole, nom
namespace neutrons_data { void definition_data_neutrons(); }                // bcoh, SEDinc, SEA
namespace configuration_electronique { void definition_config_electr(); }   // config_electr
namespace densite_atomes {
void definition_densite_atome();                                            // densite
// The eleven elements that are gases at room temperature: their densite is in g/L.
bool densite_gazeuse(int Z);
}  // namespace densite_atomes
namespace masse_atomique { void definition_masse_atome(); }                 // masse
namespace rayon_atomique { void definition_rayon_atome(); }                 // rayon
namespace structure_data { void definition_data_structure(); }              // systeme_cristallin ... param_c
namespace coef_absorption_massique { void tabl_coef_absorption_massique(); } // cam_*, tics_*
namespace positions { void definition_positions(); }                        // pos_X, pos_Y

// Steps 1 and 2 of the start-up: the parameters, then the initialisers in
// their order, from a store of zeros.
void fill_element_store();

}  // namespace galdor
