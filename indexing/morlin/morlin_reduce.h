// Cell reduction of a monoclinic or triclinic solution: the reduced cell, its
// reduced form among the 44 and its Bravais lattice, and the conventional
// cell, listed to the condensed file and the listing.
#pragma once

namespace indexing::morlin {

// Metric of a cell in A^2: the squared lengths and, for each axis, the
// scalar product of the other two.
struct metric6 {
  float aa = 0, bc = 0, bb = 0, ac = 0, cc = 0, ab = 0;
};

// Sign normalisation; metric_type 1 all products positive, 2 none positive.
void trans(metric6& g, int& metric_type);
// Axes ordered aa <= bb <= cc.
void ordna(metric6& g);
// Searches integer basis changes (with space-diagonal substitutions, at most
// 100) for a reduced basis; found 0 when it gives up (gp then holds g).
void nycell(metric6& g, metric6& gp, float tol, int& metric_type, int& found, int unit);
// Special conditions that make the reduced cell unique.
void scond(metric6& g, float tol, int& metric_type);
// Reduced form (1..44) and lattice code (1..14) of a reduced metric.
void form(const metric6& g, int metric_type, int& form_number, int& lattice_code, float tol);
// The transformation of form n to the conventional cell (row by row).
const int (&reduced_form_matrix(int n))[3][3];

// Cell constants of a metric, with the lattice's angle placement.
void cell(const metric6& g, float& a, float& b, float& c, float& al, float& be, float& ga, float rad_to_deg,
          int lattice_code);

// Reduces the cell (lengths in A, angles in degrees), lists the derivation
// to cond_unit and then out_unit, and replaces the cell by the conventional
// cell.
void reduct(int out_unit, int cond_unit, float& a, float& b, float& c, float& al, float& be, float& ga);

}  // namespace indexing::morlin
