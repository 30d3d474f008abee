#!/usr/bin/python3
"""Reference constraints of the engine's site-symmetry step, from cctbx
(python3-cctbx).

Run once with Debian's interpreter; the output is committed:

    /usr/bin/python3 scripts/gen_engine_constraints_fixture.py \
        > tests/data/engine/constraints_sites.txt

For the first tabulated setting of each of the 230 space groups, every
setting of the monoclinic and rhombohedral groups and the second origin
choices, it writes every Wyckoff position with a point on it and the
constraints that its site symmetry puts on the position (x, y, z) and on the
anisotropic displacement coefficients (beta11 beta22 beta33 beta12 beta13
beta23), each as the matrix that maps the independent parameters onto all
coordinates or coefficients (site_constraints() and adp_constraints()).
For a small set of cells it also writes the six beta values that an
isotropic B gives (adptbx.u_iso_as_beta with u = B / (8 pi^2)).
"""
import math
import sys

from cctbx import adptbx, sgtbx, uctbx

GENERIC = (0.13172, 0.27437, 0.39911)

# Groups whose other tabulated settings are taken too: the monoclinic ones
# (unique axes b, c and a, cell choices) and the rhombohedral ones (hexagonal
# and rhombohedral axes).
ALL_SETTINGS = set(range(3, 16)) | {146, 148, 155, 160, 161, 166, 167}


def columns(constraints):
    """Columns of the linear part: all_params(e_k) - all_params(0)."""
    n = constraints.n_independent_params()
    base = constraints.all_params(tuple([0.0] * n))
    cols = []
    for k in range(n):
        e = [0.0] * n
        e[k] = 1.0
        cols.append([v - b for v, b in zip(constraints.all_params(tuple(e)), base)])
    return n, cols


def halls():
    """Tabulated Hall symbols: the first setting of each group, every setting
    of the groups above, and the second origin choices."""
    seen = set()
    for sym in sgtbx.space_group_symbol_iterator():
        num = sym.number()
        hall = sym.hall().strip()
        first = num not in seen
        seen.add(num)
        if first or num in ALL_SETTINGS or sym.extension() == "2":
            yield hall


def fmt(cols):
    return " ".join("%.10g" % (v if abs(v) > 1e-12 else 0.0) for c in cols for v in c)


def main():
    out = sys.stdout
    out.write("# Site constraints of every Wyckoff position of many settings: reference from cctbx\n")
    out.write("# written by scripts/gen_engine_constraints_fixture.py; do not edit\n")
    out.write("# SITE <Hall>|<letter>|<x> <y> <z>|<n> <n columns of x y z>|<m> <m columns of b11 b22 b33 b12 b13 b23>\n")
    for hall in halls():
        g = sgtbx.space_group(hall)
        sgi = sgtbx.space_group_info(group=g)
        uc = sgi.any_compatible_unit_cell(volume=1000)
        wt = sgi.wyckoff_table()
        for i in range(wt.size()):
            pos = wt.position(i)
            site = pos.special_op() * GENERIC
            ss = sgtbx.site_symmetry(uc, g, site, min_distance_sym_equiv=0.0001)
            assert ss.multiplicity() == pos.multiplicity(), (hall, pos.letter())
            n, pcols = columns(ss.site_constraints())
            m, bcols = columns(ss.adp_constraints())
            out.write("SITE %s|%s|%.9f %.9f %.9f|%d %s|%d %s\n" % (
                hall.strip(), pos.letter(), site[0] % 1.0, site[1] % 1.0, site[2] % 1.0,
                n, fmt(pcols), m, fmt(bcols)))
    out.write("# BISO <a b c alpha beta gamma>|<B>|<beta11 beta22 beta33 beta12 beta13 beta23>\n")
    cells = [(5.0, 5.0, 5.0, 90, 90, 90), (4.2, 4.2, 7.3, 90, 90, 90), (3.1, 3.1, 5.2, 90, 90, 120),
             (5.5, 6.1, 7.9, 90, 104.5, 90), (6.2, 7.1, 8.3, 81.0, 95.5, 108.2), (5.3, 5.3, 5.3, 62.0, 62.0, 62.0)]
    for cell in cells:
        for b in (0.0, 0.8, 2.5):
            beta = adptbx.u_iso_as_beta(uctbx.unit_cell(cell), b / (8.0 * math.pi ** 2))
            out.write("BISO %s|%g|%s\n" % (" ".join("%g" % v for v in cell), b,
                                           " ".join("%.9g" % (v if abs(v) > 1e-15 else 0.0) for v in beta)))


if __name__ == "__main__":
    main()
