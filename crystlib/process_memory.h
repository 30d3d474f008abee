// The memory of the process as a whole: how the heap takes memory from the
// system.
#pragma once

namespace crystlib {

// Sets the heap up for a run that makes and frees many blocks of a few
// hundred kilobytes: such blocks come from the heap rather than from a
// mapping each, the heap grows in large steps that the system may back with
// large pages, and memory given back to the heap is kept for the next blocks
// rather than returned to the system at once. Called once, before the static
// objects of the program take their first blocks; the contents of every
// block are the same either way. Does nothing where the C
// library or the system offers none of it.
void settle_heap() noexcept;

}  // namespace crystlib
