// The phase sections of the first listing and what follows them: one block
// per phase (header, atoms, profile parameters, propagation vectors,
// constraints) ending with the generation and the lists of its reflections,
// then the settings of the refinement or search, the list of varied
// parameters and the closing checks with the first calculation.
//
// These sections are not part of the engine yet: a job without phases has
// nothing to list here, and a job with phases stops with a message that names
// what is missing, so that no run goes on without its reflections.
#include "engine/fwrite_out.h"

namespace engine::write_out_mod {

bool write_out_phases() {
  if (tessival_params::NPHASE <= 0) return true;
  detail::stop(
      " => This build of the engine cannot yet list the phases: the phase blocks, reflection lists, varied "
      "parameters and closing checks of the first listing are missing");
}

}  // namespace engine::write_out_mod
