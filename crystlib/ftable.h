// Reference tables built into the library: module-level farray tables that are
// absent at program start, created on demand with rows 1..N, rewritten from
// their constant rows on every fill, and released on request.
#pragma once

#include "crystlib/farray.h"

namespace crystlib {

// Creates the table with rows 1..N when absent, then stores every row
// converted from its constant data by row_of.
template <class Row, class Data, int N, class Convert>
void fill_table(farray<Row, 1>& table, const Data (&rows)[N], Convert row_of) {
  if (!table.allocated()) table.allocate(N);
  for (int i = 1; i <= N; ++i) table(i) = row_of(rows[i - 1]);
}

// Frees the table when it is present; does nothing otherwise.
template <class Row>
void release_table(farray<Row, 1>& table) {
  if (table.allocated()) table.deallocate();
}

}  // namespace crystlib
