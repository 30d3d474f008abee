// Ground-state electronic configurations of the elements 1 to 110 (and of
// deuterium, record 201), as display text: a noble-gas core, then the
// subshells in ascending principal quantum number. The field holds the
// longest of them whole.
#include "tools/galdor/parametres_module.h"
#include "tools/galdor/tables.h"

namespace galdor::configuration_electronique {

namespace {
const char* const configurations[110] = {
    "1s1", "1s2", "1s2 2s1", "1s2 2s2", "1s2 2s2 2p1", "1s2 2s2 2p2", "1s2 2s2 2p3", "1s2 2s2 2p4",
    "1s2 2s2 2p5", "1s2 2s2 2p6",                                                        // 1 H to 10 Ne
    "[Ne] 3s1", "[Ne] 3s2", "[Ne] 3s2 3p1", "[Ne] 3s2 3p2", "[Ne] 3s2 3p3", "[Ne] 3s2 3p4",
    "[Ne] 3s2 3p5", "[Ne] 3s2 3p6",                                                      // 11 Na to 18 Ar
    "[Ar] 4s1", "[Ar] 4s2", "[Ar] 3d1 4s2", "[Ar] 3d2 4s2", "[Ar] 3d3 4s2", "[Ar] 3d5 4s1",
    "[Ar] 3d5 4s2", "[Ar] 3d6 4s2", "[Ar] 3d7 4s2", "[Ar] 3d8 4s2", "[Ar] 3d10 4s1", "[Ar] 3d10 4s2",
    "[Ar] 3d10 4s2 4p1", "[Ar] 3d10 4s2 4p2", "[Ar] 3d10 4s2 4p3", "[Ar] 3d10 4s2 4p4",
    "[Ar] 3d10 4s2 4p5", "[Ar] 3d10 4s2 4p6",                                            // 19 K to 36 Kr
    "[Kr] 5s1", "[Kr] 5s2", "[Kr] 4d1 5s2", "[Kr] 4d2 5s2", "[Kr] 4d4 5s1", "[Kr] 4d5 5s1",
    "[Kr] 4d5 5s2", "[Kr] 4d7 5s1", "[Kr] 4d8 5s1", "[Kr] 4d10", "[Kr] 4d10 5s1", "[Kr] 4d10 5s2",
    "[Kr] 4d10 5s2 5p1", "[Kr] 4d10 5s2 5p2", "[Kr] 4d10 5s2 5p3", "[Kr] 4d10 5s2 5p4",
    "[Kr] 4d10 5s2 5p5", "[Kr] 4d10 5s2 5p6",                                            // 37 Rb to 54 Xe
    "[Xe] 6s1", "[Xe] 6s2", "[Xe] 5d1 6s2", "[Xe] 4f1 5d1 6s2", "[Xe] 4f3 5d0 6s2", "[Xe] 4f4 5d0 6s2",
    "[Xe] 4f5 5d0 6s2", "[Xe] 4f6 5d0 6s2", "[Xe] 4f7 5d0 6s2", "[Xe] 4f7 5d1 6s2", "[Xe] 4f9 5d0 6s2",
    "[Xe] 4f10 5d0 6s2", "[Xe] 4f11 5d0 6s2", "[Xe] 4f12 5d0 6s2", "[Xe] 4f13 5d0 6s2",
    "[Xe] 4f14 5d0 6s2", "[Xe] 4f14 5d1 6s2", "[Xe] 4f14 5d2 6s2", "[Xe] 4f14 5d3 6s2",
    "[Xe] 4f14 5d4 6s2", "[Xe] 4f14 5d5 6s2", "[Xe] 4f14 5d6 6s2", "[Xe] 4f14 5d7 6s2",
    "[Xe] 4f14 5d9 6s1", "[Xe] 4f14 5d10 6s1", "[Xe] 4f14 5d10 6s2", "[Xe] 4f14 5d10 6s2 6p1",
    "[Xe] 4f14 5d10 6s2 6p2", "[Xe] 4f14 5d10 6s2 6p3", "[Xe] 4f14 5d10 6s2 6p4",
    "[Xe] 4f14 5d10 6s2 6p5", "[Xe] 4f14 5d10 6s2 6p6",                                  // 55 Cs to 86 Rn
    "[Rn] 7s1", "[Rn] 7s2", "[Rn] 6d2 7s1", "[Rn] 5f0 6d2 7s2", "[Rn] 5f2 6d1 7s2", "[Rn] 5f3 6d1 7s2",
    "[Rn] 5f4 6d1 7s2", "[Rn] 5f6 6d0 7s2", "[Rn] 5f7 6d0 7s2", "[Rn] 5f7 6d1 7s2", "[Rn] 5f8 6d1 7s2",
    "[Rn] 5f10 6d0 7s2", "[Rn] 5f11 6d0 7s2", "[Rn] 5f12 6d0 7s2",                       // 87 Fr to 100 Fm
    "[Rn] 5f13 + 6d0", "[Rn] 5f14 + 6d0", "[Rn] 5f14 + 6d1", "[Rn] 5f14 + 6d2", "[Rn] 5f14 + 6d3",
    "[Rn] 5f14 + 6d4", "[Rn] 5f14 + 6d5", "[Rn] 5f14 + 6d6", "[Rn] 5f14 + 6d7", "[Rn] 5f14 + 6d8",  // 101 Md to 110 Uun
};
}  // namespace

void definition_config_electr() {
  using namespace parametres_module;
  for (int z = 1; z <= 110; ++z) set_text(atomic(z).config_electr, configurations[z - 1], len_config);
  set_text(atomic(201).config_electr, configurations[0], len_config);
}

}  // namespace galdor::configuration_electronique
