// The normal-matrix sums of the refinement cycle with AVX: a point's
// derivative vector put into the batch of points (its non-zero entries, the
// weights times derivatives and the derivatives in double, its share of the
// vector) and the batch summed into the packed upper triangle (see
// flush_batch). Each routine forms the same single and double precision
// products and sums, in the same order for every entry, as the entry-by-entry
// loops; they are used only where the processor has AVX (normal_avx).
#pragma once

#include <cstddef>
#include <cstdint>

namespace engine::fcal1::detail {

// The processor has AVX and POPCNT; normal_fma: and the fused multiply-add.
extern const bool normal_avx;
extern const bool normal_fma;

// The point's share within a pattern session (D = DERIV(1..nref) indexed by
// parameter, wv the weight over the variance, r the residual): its non-zero
// entries found, the batch summed first when they differ from the batch's
// (or the batch is full), then the point's entries and its share of the
// vector put in, as the session's entry-by-entry update does.
void point_into_batch_avx(const float* D, int nref, float wv, float r);
// The same with the weight in double precision (time of flight, energy
// dispersive): each derivative widened and times wv in double.
void point_into_batch_avx(const float* D, int nref, double wv, float r);

// The whole share of point i of pattern n (calculated value yc) with the
// weight in single precision, as normal_equations_at_point forms it, when
// the point is summed within its pattern's session and the pattern's
// background is stored, its weight not zero and its job refines; returns
// false, having done nothing, otherwise.
bool session_point_share_avx(int i, int n, float yc);
// The same with the weight in double precision, W over the variance in
// double.
bool session_point_share_double_avx(int i, int n, float yc);

// Rows a .. a + rr - 1 (rr of 1 to 3) of the batch summed into acc (packed
// rows, row j at row_off[j], its column m at row_off[j] + m - j): row a + r
// over the entries a + r .. cnt - 1 of the nb points, the weights F and
// derivatives Dd of point p at p * stride. Up to three derivatives past a
// point's last entry are read (and their products summed into a scratch).
// fused (normal_fma, every weight times derivative of the batch a
// single-precision number): each product and sum as one fused multiply-add,
// the same sums to the bit.
void sum_row_group_avx(double* acc, const int* row_off, const int* idx, const double* F, const double* Dd,
                       std::size_t stride, int nb, int a, int rr, int cnt, bool fused);

}  // namespace engine::fcal1::detail
