// The phase blocks of the control file as the writer writes them.
#include "engine/zv_pcr.h"

namespace engine::read_pcr_mod::detail {

void write_phase_block(pcr_writer& out, int n) {
  out.refuse("The phase blocks cannot be written by this build (phase " + std::to_string(n) + ")");
}

}  // namespace engine::read_pcr_mod::detail
