// The squared structure factor of a reflection by the type of its phase, as
// the constant-wavelength, time-of-flight and energy-dispersive cycles take
// it, and the magnetic part of a phase with nuclear and magnetic scattering.
#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "engine/dfinou.h"
#include "engine/fcal1.h"
#include "engine/fcal1_internal.h"

namespace engine::fcal1 {

namespace io = engine::tessival_inout;

void store_magnetic_f2(int k, int n, float fm) {
  if (!magnetic_f2.allocated() || magnetic_f2.size(1) < tp::MaxREFLT || magnetic_f2.size(2) < tp::NPATT) {
    magnetic_f2.allocate(tp::MaxREFLT, tp::NPATT);
    magnetic_f2 = 0.0f;
  }
  if (k >= 1 && k <= tp::MaxREFLT && n >= 1 && n <= tp::NPATT) magnetic_f2(k, n) = fm;
}

float magnetic_part(int k, int n) {
  if (!magnetic_f2.allocated() || k < 1 || k > magnetic_f2.size(1) || n < 1 || n > magnetic_f2.size(2)) return 0.0f;
  return magnetic_f2(k, n);
}

float phase_f2(pattern_kind kind, int k, int n, int ph, int v, int nprev, const links::vec3f& h, float s2,
               const int ihkl[3]) {
  auto call = [&](links::sf_routine r, const char* name, float& f2) {
    if (!r) links::missing(name);
    r(n, k, ph, tp::phase_operator_count(ph), tp::NATOM(ph), nprev, tp::ICET(ph), h, s2, f2);
  };
  auto magnetic = [&](float& f2) {
    if (tp::JHELIX(ph) == 2) {
      call(links::calmag_helix, "calmag_helix (helical magnetic structures)", f2);
    } else if (tp::ISYM(ph) == -2) {
      call(links::calmag_bas, "calmag_bas (magnetic basis functions)", f2);
    } else {
      call(links::calmag, "calmag (magnetic structure factors)", f2);
    }
  };
  auto unavailable = [&]() {
    const char* what = kind == pattern_kind::tof ? "time-of-flight" : "energy-dispersive";
    io::stop_cond(std::string(" => Phase type (Jbt) not available for ") + what + " patterns, phase: " +
                      std::to_string(ph),
                  1);
  };
  const int jbt = tp::JBT(ph);
  float F2 = 0.0f;
  if (kind == pattern_kind::ed) {
    switch (jbt) {
      case 0: call(links::stfac, "stfac (nuclear structure factors)", F2); break;
      case 4: call(links::strmod, "strmod (rigid-body structure factors)", F2); break;
      case 2: case 3: case -2: case -3: F2 = tp::FF(k, n); break;
      default: unavailable();
    }
    return F2;
  }
  const bool cw = kind == pattern_kind::cw;
  switch (std::abs(jbt)) {
    case 0: call(links::stfac, "stfac (nuclear structure factors)", F2); break;
    case 1: magnetic(F2); break;
    case 2: case 3: F2 = tp::FF(k, n); break;
    case 4:
      // Constant wavelength gives no nuclear part to a rigid-body phase of
      // type -4; the time-of-flight cycle does not take that type.
      if (jbt == 4)
        call(links::strmod, "strmod (rigid-body structure factors)", F2);
      else if (!cw)
        unavailable();
      break;
    case 5:
      if (!links::magmod) links::missing("magmod (modulated magnetic structures)");
      links::magmod(n, k, ph, tp::phase_operator_count(ph), tp::NATOM(ph), nprev, tp::ICET(ph), ihkl, h, s2, F2);
      break;
    case 10:
      if (v != 0) {
        magnetic(F2);
        break;
      }
      call(links::stfac, "stfac (nuclear structure factors)", F2);
      // NMAGR is stored negative for basis functions with imaginary lines.
      if (tp::NMAGR(ph) != 0 && tp::NVK(ph) == 0) {
        float fm = 0.0f;
        if (tp::ISYM(ph) == -2) {
          call(links::calmag_bas, "calmag_bas (magnetic basis functions)", fm);
        } else {
          call(links::calmag, "calmag (magnetic structure factors)", fm);
        }
        store_magnetic_f2(k, n, fm);
        F2 += fm;
      }
      break;
    case 15:
      if (!cw) {
        unavailable();
        break;
      }
      call(links::mod_stfac, "mod_stfac (modulated structures)", F2);
      if (tp::NMAGR(ph) > 0 && tp::MAG_MOD(ph, v, 2) == 1) {  // a vector carried by magnetic atoms
        float fm = 0.0f;
        call(links::calmag, "calmag (magnetic structure factors)", fm);
        F2 += fm;
      }
      break;
    default:
      if (!cw) unavailable();
      break;
  }
  return F2;
}

namespace {

struct sf_memo_entry {
  std::uint32_t s2_bits = 0;
  float f2 = 0.0f, asfa = 0.0f, bsfa = 0.0f, phasen = 0.0f;
  size_t deriv_at = 0;  // DERIV(1..nderiv) after the computation, in the store's pool
  int nderiv = 0;
};

// Key -> entry index, open addressing in a power-of-two table. A slot is
// taken when its stamp is the table's current one, so that emptying the
// table is one increment and no per-key allocation is made.
class sf_memo_index {
 public:
  void clear() {
    if (++stamp_ == 0) {
      for (slot& s : slots_) s.stamp = 0;
      stamp_ = 1;
    }
    count_ = 0;
  }
  // The entry of key, or -1.
  int find(std::uint64_t key) const {
    if (slots_.empty()) return -1;
    for (size_t s = slot_of(key);; s = (s + 1) & mask()) {
      if (slots_[s].stamp != stamp_) return -1;
      if (slots_[s].key == key) return slots_[s].value;
    }
  }
  // Stores key -> value unless key is already there (which keeps its value).
  void insert(std::uint64_t key, int value) {
    if (2 * (count_ + 1) > slots_.size()) grow();
    for (size_t s = slot_of(key);; s = (s + 1) & mask()) {
      slot& e = slots_[s];
      if (e.stamp != stamp_) {
        e = slot{key, value, stamp_};
        ++count_;
        return;
      }
      if (e.key == key) return;
    }
  }

 private:
  struct slot {
    std::uint64_t key = 0;
    int value = 0;
    unsigned stamp = 0;
  };
  size_t mask() const { return slots_.size() - 1; }
  size_t slot_of(std::uint64_t key) const {
    return static_cast<size_t>((key * 0x9E3779B97F4A7C15ull) >> 40) & mask();
  }
  void grow() {
    std::vector<slot> old(std::max<size_t>(256, 2 * slots_.size()));
    old.swap(slots_);
    const unsigned taken = stamp_;
    stamp_ = 1;
    count_ = 0;
    for (const slot& s : old)
      if (s.stamp == taken) insert(s.key, s.value);
  }
  std::vector<slot> slots_;
  unsigned stamp_ = 1;
  size_t count_ = 0;
};

struct sf_memo_store {
  unsigned session = 0;  // the session the entries belong to (0: none)
  int pattern = 0;
  sf_memo_index index;                 // key -> entries[i]
  std::vector<sf_memo_entry> entries;  // kept capacity, used..: free
  int used = 0;
  // The kept derivatives of every entry, one run after another (its
  // capacity kept from session to session): one buffer instead of one per
  // entry.
  std::vector<float> pool;
};

sf_memo_store memo;

// The key of a row: path, phase, propagation vector and indices, or false
// where they do not fit its fields.
bool sf_memo_key(int path, int ph, int v, int ih, int ik, int il, std::uint64_t& key) {
  auto fits = [](int x, int bits) { return x >= -(1 << (bits - 1)) && x < (1 << (bits - 1)); };
  if (path < 0 || path > 3 || ph < 0 || ph > 255 || v < 0 || v > 255) return false;
  if (!fits(ih, 14) || !fits(ik, 14) || !fits(il, 14)) return false;
  auto u = [](int x) { return static_cast<std::uint64_t>(static_cast<std::uint32_t>(x) & 0x3fffu); };
  key = static_cast<std::uint64_t>(path) << 58 | static_cast<std::uint64_t>(ph) << 50 |
        static_cast<std::uint64_t>(v) << 42 | u(ih) << 28 | u(ik) << 14 | u(il);
  return true;
}

bool deriv_all_zero(int nref) {
  if (nref <= 0) return true;
  const float* D = &tp::DERIV(1);
  std::uint32_t any = 0;
  for (int j = 0; j < nref; ++j) any |= std::bit_cast<std::uint32_t>(D[j]);
  return any == 0u;
}

}  // namespace

bool detail::sf_memo_take(int k, int n, int ph, int path, int v, int ih, int ik, int il, float s2, bool phasen,
                          float& f2, sf_memo_ticket& ticket) {
  ticket = sf_memo_ticket{};
  const cycle_store& st = store;
  if (!st.session || st.pattern != n) return false;
  if (tp::IRF(ph, n) == 3 || tp::IRF(ph, n) == -4) return false;
  std::uint64_t key = 0;
  if (!sf_memo_key(path, ph, v, ih, ik, il, key)) return false;
  const int nref = std::max(tp::MAXS, 0);
  if (!deriv_all_zero(nref)) return false;
  if (memo.session != st.session_id || memo.pattern != n) {
    memo.session = st.session_id;
    memo.pattern = n;
    memo.index.clear();
    memo.used = 0;
    memo.pool.clear();
  }
  if (const int at = memo.index.find(key); at >= 0) {
    const sf_memo_entry& e = memo.entries[static_cast<size_t>(at)];
    if (e.s2_bits == std::bit_cast<std::uint32_t>(s2) && e.nderiv == nref) {
      f2 = e.f2;
      if (nref > 0) {
        const float* kept = memo.pool.data() + e.deriv_at;
        std::copy(kept, kept + nref, &tp::DERIV(1));
      }
      tp::ASFA(k, n) = e.asfa;
      tp::BSFA(k, n) = e.bsfa;
      if (phasen) tp::PHASEN(k, n) = e.phasen;
      return true;
    }
    return false;  // the same key with another s2: keep the first
  }
  ticket.keep = true;
  ticket.key = key;
  return false;
}

void detail::sf_memo_forget() {
  memo.session = 0;
  memo.index.clear();
  memo.used = 0;
  memo.pool.clear();
}

void detail::sf_memo_keep(int k, int n, float s2, bool phasen, float f2, const sf_memo_ticket& ticket) {
  if (!ticket.keep) return;
  const int nref = std::max(tp::MAXS, 0);
  if (memo.used == static_cast<int>(memo.entries.size())) memo.entries.emplace_back();
  sf_memo_entry& e = memo.entries[static_cast<size_t>(memo.used)];
  memo.index.insert(ticket.key, memo.used++);
  e.s2_bits = std::bit_cast<std::uint32_t>(s2);
  e.f2 = f2;
  e.asfa = tp::ASFA(k, n);
  e.bsfa = tp::BSFA(k, n);
  e.phasen = phasen ? tp::PHASEN(k, n) : 0.0f;
  e.deriv_at = memo.pool.size();
  e.nderiv = nref;
  if (nref > 0) memo.pool.insert(memo.pool.end(), &tp::DERIV(1), &tp::DERIV(1) + nref);
}

}  // namespace engine::fcal1
