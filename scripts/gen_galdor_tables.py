#!/usr/bin/python3
"""Writes the numeric element tables of the periodic table program galdor
(tools/galdor/element_tables.cpp) and the neutron fixture of its tests
(tests/data/galdor_neutrons.tsv).

Run with Debian's own Python 3 after
    apt-get install python3-periodictable python3-xraylib python3-pymatgen python3-cctbx
Sources, column by column (each also named in the generated file's header):
  masses            python3-periodictable (element mass), Z 1 to 107
  densities         python3-periodictable (density), Z 1 to 96; Ra and Ac from
                    python3-pymatgen ("Density of solid", kg/m3 / 1000)
  radii             python3-pymatgen: "Metallic radius", else "Atomic radius",
                    else "Atomic radius calculated"
  neutron data      the coherent length (fm / 10 = 10^-12 cm) of the Neutron News
                    1992 table (python3-cctbx's cctbx.eltbx.neutron) that the window
                    cites, real and imaginary part where it is complex; the elements
                    that table lacks take b_c of python3-periodictable's neutron
                    table, whose incoherent and absorption cross-sections (barns)
                    every element takes
  X-ray attenuation python3-xraylib: CSb_Total (barns/atom) at the K-alpha mean
                    wavelengths Mo 0.71073, Cu 1.541838, Co 1.790260 Angstrom,
                    and from it the coefficient per gram with the table's
                    atomic weight; three significant digits
The program's own figures (the rows under KEPT_* below) stand in place of the
generated ones.
"""
import json
import math
import os
import sys
import importlib.util

import periodictable as pt
import xraylib
from cctbx.eltbx import neutron as nn1992

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
OUT = os.path.join(ROOT, "tools", "galdor", "element_tables.cpp")
FIXTURE = os.path.join(ROOT, "tests", "data", "galdor_neutrons.tsv")
COMPLEX_FIXTURE = os.path.join(ROOT, "tests", "data", "galdor_complex_lengths.tsv")

HC = 12.398419843320026  # keV Angstrom
AVOGADRO_BARN = 0.60221408  # Avogadro's number times 1 barn, in cm2/mol
WAVELENGTH = {"Mo": 0.71073, "Cu": 1.541838, "Co": 1.790260}

# ---- values kept as the program has them ----
KEPT_MASS = {1: 1.0079, 2: 4.0026, 3: 6.941, 6: 12.011, 8: 15.9994, 9: 18.998403, 26: 55.847, 28: 58.7,
             46: 106.4, 54: 131.3, 62: 150.4, 78: 195.09, 82: 207.2, 83: 208.9804, 43: 98, 61: 145,
             84: 209, 85: 210, 86: 222, 87: 223, 88: 226, 89: 227.0278, 90: 232.0381, 91: 231.0359,
             92: 238.029, 93: 237.0482, 94: 244.06, 95: 243.06, 96: 247.07, 97: 247.07, 98: 251.08,
             99: 252.08, 100: 257.1, 101: 256.09, 102: 259.1, 103: 262.11, 104: 262.11, 105: 262.11,
             106: 263.12, 107: 262.11}
MASS_201 = 2.0158
# The eleven gases hold grams per litre.
KEPT_DENSITY = {1: 0.0899, 2: 0.1787, 7: 1.251, 8: 1.429, 9: 1.696, 10: 0.901, 17: 3.17, 18: 1.784,
                36: 3.74, 54: 5.89, 86: 9.91, 3: 0.53, 4: 1.85, 5: 2.34, 11: 0.97, 19: 0.86, 35: 3.12,
                80: 13.53, 77: 22.5, 76: 22.4, 78: 21.4, 75: 21, 93: 20.4, 92: 18.9, 94: 19.8, 96: 13.511,
                85: 0, 87: 0}
KEPT_RADIUS = {1: 0.78, 2: 1.28, 3: 1.52, 6: 0.65, 10: 0.36, 19: 2.27, 26: 1.24, 29: 1.28, 55: 2.65,
               84: 1.67, 85: 0, 86: 1.32, 87: 2.70, 95: 1.84}
# index: (bcoh, SEDinc, SEA); None keeps the generated value.
KEPT_NEUTRON = {1: (-0.3739, 80.26, 0.3326), 5: (0.53, 1.7, 767), 6: (0.6646, 0.001, 0.0035),
                8: (0.5803, 0, 0.00019), 22: (-0.3438, 2.87, 6.09), 23: (-0.03824, 5.08, 5.08),
                28: (1.03, 5.2, 4.49), 62: (0.08, 39, 5922), 64: (0.65, 0, 49700),
                3: (-0.19, None, None), 25: (-0.373, None, None), 14: (0.41491, None, None),
                80: (1.2692, None, None), 79: (None, None, 98.65), 94: (1.41, None, None),
                31: (None, None, 2.75), 92: (None, None, 7.57), 2: (None, 0, None),
                201: (0.6671, 2.05, 0.00052), 205: (0.665, 0.21, 0.0055), 228: (1.44, 0, 4.6)}
# Z: (cam_Cu, tics_Cu, cam_Mo, tics_Mo, cam_Co, tics_Co)
KEPT_XRAY = {1: (0.391, 0.655, 0.373, 0.624, 0.397, 0.664), 6: (4.51, 89.9, 0.576, 11.5, 7.07, 141),
             27: (321, 31400, 41, 4010, 63.2, 6180), 28: (48.8, 4760, 46.9, 4570, 73.5, 7160),
             29: (51.8, 5470, 49.1, 5180, 78, 8230), 82: (235, 79800, 122, 41900, 343, 117000),
             98: (360, 150000, 50, 20900, 469, 196000)}
NEUTRON_ELEMENTS = list(range(1, 84)) + [88] + list(range(90, 97))
ISOTOPES = {201: pt.D, 205: pt.B[11], 228: pt.Ni[58]}


def sig(v, n):
    """v rounded to n significant digits."""
    if v == 0:
        return 0.0
    return round(v, n - 1 - int(math.floor(math.log10(abs(v)))))


def cfloat(v):
    """A C++ float literal that reads back as v."""
    s = repr(float(v))
    if "e" in s or "E" in s:
        s = "%.10f" % v
        s = s.rstrip("0")
        if s.endswith("."):
            s += "0"
    return s + "f"


def pymatgen_table():
    spec = importlib.util.find_spec("pymatgen")
    if spec is None:
        sys.exit("gen_galdor_tables: python3-pymatgen is not installed")
    path = os.path.join(list(spec.submodule_search_locations)[0], "core", "periodic_table.json")
    with open(path) as f:
        return json.load(f)


def number(v):
    if isinstance(v, (int, float)):
        return float(v)
    return None


def main():
    pm = pymatgen_table()
    sym = {Z: pt.elements[Z].symbol for Z in range(1, 108)}

    masses = {}
    for Z in range(1, 108):
        masses[Z] = KEPT_MASS.get(Z, pt.elements[Z].mass)

    densities = {}
    for Z in range(1, 97):
        if Z in KEPT_DENSITY:
            densities[Z] = KEPT_DENSITY[Z]
        elif pt.elements[Z].density is not None:
            densities[Z] = pt.elements[Z].density
        else:
            densities[Z] = sig(float(pm[sym[Z]]["Density of solid"].split()[0]) / 1000.0, 4)

    radii = {}
    radius_source = {}
    for Z in list(range(1, 85)) + list(range(86, 96)):
        if Z in KEPT_RADIUS:
            radii[Z] = KEPT_RADIUS[Z]
            continue
        e = pm[sym[Z]]
        for key in ("Metallic radius", "Atomic radius", "Atomic radius calculated"):
            v = number(e.get(key))
            if v is not None:
                radii[Z] = round(v, 2)
                radius_source[Z] = key
                break
        else:
            sys.exit("gen_galdor_tables: no radius for Z = %d" % Z)

    neutrons = {}
    raw = {}
    for idx in NEUTRON_ELEMENTS + sorted(ISOTOPES):
        n = (ISOTOPES[idx] if idx > 200 else pt.elements[idx]).neutron
        g = (n.b_c / 10.0, n.incoherent, n.absorption)
        raw[idx] = g
        kept = KEPT_NEUTRON.get(idx, (None, None, None))
        neutrons[idx] = tuple(k if k is not None else round(v, 6) for k, v in zip(kept, g))

    # The coherent length is that of the Neutron News 1992 table that the window
    # cites, for every element the table holds (periodictable's later figures
    # differ for fifteen of them, Sc 1.21 for 1.229, Au 0.79 for 0.763, ...);
    # the strongly absorbing elements have a complex length there, whose
    # coherent cross-section is 4 pi |b|^2.
    imaginary = {}
    for idx in NEUTRON_ELEMENTS:
        try:
            b = nn1992.neutron_news_1992_table(sym[idx], True).bound_coh_scatt_length()
        except ValueError:  # not in that table (Ra, Pa, Np to Cm)
            continue
        real = round(b.real / 10.0, 6)
        if KEPT_NEUTRON.get(idx, (None,))[0] is not None and abs(KEPT_NEUTRON[idx][0] - real) > 1e-6:
            sys.exit("gen_galdor_tables: kept length of %s differs from the cited table's" % sym[idx])
        neutrons[idx] = (real,) + neutrons[idx][1:]
        raw[idx] = (real,) + raw[idx][1:]
        if b.imag != 0:
            imaginary[idx] = (real, round(b.imag / 10.0, 6))

    xray = {}
    for Z in range(1, 99):
        if Z in KEPT_XRAY:
            xray[Z] = KEPT_XRAY[Z]
            continue
        row = []
        for r in ("Cu", "Mo", "Co"):
            e = HC / WAVELENGTH[r]
            # The cross-section per atom is the element's own; the coefficient per
            # gram follows from it with the table's atomic weight, so that the
            # two stay one attenuation whatever weight a package assumes.
            tics = xraylib.CSb_Total(Z, e)
            row += [sig(tics * AVOGADRO_BARN / masses[Z], 3), sig(tics, 3)]
        xray[Z] = tuple(row)

    w = []
    w.append("// Numeric element data of the periodic table program, written by")
    w.append("// scripts/gen_galdor_tables.py; do not edit by hand.")
    w.append("// Sources, column by column:")
    w.append("//   masse     python3-periodictable %s (element mass); Tc, Pm, Po onwards and" % pt.__version__)
    w.append("//             the fourteen stable elements the program prints keep the program's figures")
    w.append("//   densite   python3-periodictable (density, g/cm3); Ra and Ac from python3-pymatgen")
    w.append("//             (density of solid); the eleven gases (g/L), the liquids and the figures")
    w.append("//             the program prints keep the program's figures")
    w.append("//   rayon     python3-pymatgen: metallic radius, else Slater's atomic radius, else the")
    w.append("//             calculated atomic radius (Angstrom, two decimals); the printed radii kept")
    w.append("//   neutrons  coherent length (fm / 10 = 10^-12 cm): the real part of the Neutron News")
    w.append("//             1992 table (python3-cctbx) that the window cites, else python3-periodictable's;")
    w.append("//             incoherent and absorption (2200 m/s) cross-sections (barns): python3-")
    w.append("//             periodictable's neutron table; the printed values kept; the complex lengths")
    w.append("//             of the 1992 table for the elements that have one, real and imaginary part")
    w.append("//   X-rays    python3-xraylib %s: total cross-section per atom (barns, CSb_Total) at Mo, Cu," % xraylib.__version__)
    w.append("//             Co K-alpha (0.71073, 1.541838, 1.790260 A), and the mass attenuation")
    w.append("//             coefficient (cm2/g) it gives with the atomic weight above; three significant")
    w.append("//             digits; the printed rows kept")
    w.append('#include "tools/galdor/element_tables.h"')
    w.append("")
    w.append("namespace galdor::element_tables {")
    w.append("")
    def by_z(comment, name, values, last):
        w.append("// %s" % comment)
        w.append("const float %s[%d] = {" % (name, last))
        for Z in range(1, last + 1):
            w.append("    %s,  // %d %s" % (cfloat(values.get(Z, 0.0)), Z, sym[Z]))
        w.append("};")

    by_z("Atomic weight (g/mol) of Z = 1 to 107.", "masse", masses, 107)
    w.append("const float masse_deuterium = %s;" % cfloat(MASS_201))
    w.append("")
    by_z("Density of Z = 1 to 96: g/cm3, the gases g/L; 0 no figure.", "densite", densities, 96)
    w.append("")
    by_z("Atomic radius (Angstrom) of Z = 1 to 95; 0 no value.", "rayon", radii, 95)
    w.append("")
    w.append("// Neutron data of the entries that have them: index, bcoh (10^-12 cm), SEDinc, SEA (barns).")
    w.append("const neutron_row neutrons[%d] = {" % len(neutrons))
    for idx in sorted(neutrons):
        b, i, a = neutrons[idx]
        name = {201: "D", 205: "B11", 228: "Ni58"}.get(idx, sym.get(idx))
        w.append("    {%d, %s, %s, %s},  // %s" % (idx, cfloat(b), cfloat(i), cfloat(a), name))
    w.append("};")
    w.append("")
    w.append("// Imaginary part (10^-12 cm) of the complex coherent lengths, Neutron News 1992 table.")
    w.append("const complex_length bcoh_complexes[%d] = {" % len(imaginary))
    for idx in sorted(imaginary):
        w.append("    {%d, %s},  // %s" % (idx, cfloat(imaginary[idx][1]), sym[idx]))
    w.append("};")
    w.append("")
    w.append("// X-ray data of Z = 1 to 98: cam_Cu_Ka, tics_Cu_Ka, cam_Mo_Ka, tics_Mo_Ka, cam_Co_Ka, tics_Co_Ka.")
    w.append("const xray_row xrays[98] = {")
    for Z in range(1, 99):
        w.append("    {%s},  // %d %s" % (", ".join(cfloat(v) for v in xray[Z]), Z, sym[Z]))
    w.append("};")
    w.append("")
    w.append("}  // namespace galdor::element_tables")
    with open(OUT, "w") as f:
        f.write("\n".join(w) + "\n")

    with open(FIXTURE, "w") as f:
        f.write("# Neutron data of the entries the periodic table program holds: index, bcoh (10^-12 cm),\n")
        f.write("# the real part of the bound coherent length of the Neutron News 1992 table of python3-cctbx\n")
        f.write("# where it has the element, else b_c / 10 of python3-periodictable %s; incoherent and\n"
                % pt.__version__)
        f.write("# absorption cross-sections (barns) of python3-periodictable.\n")
        f.write("# Written by scripts/gen_galdor_tables.py.\n")
        for idx in sorted(raw):
            b, i, a = raw[idx]
            f.write("%d\t%r\t%r\t%r\n" % (idx, round(b, 6), i, a))
    with open(COMPLEX_FIXTURE, "w") as f:
        f.write("# The elements whose coherent neutron scattering length is complex: index, symbol,\n")
        f.write("# real and imaginary part (10^-12 cm) from the Neutron News 1992 table of python3-cctbx,\n")
        f.write("# and the coherent cross-section (barns) that python3-periodictable %s tabulates.\n"
                % pt.__version__)
        f.write("# Written by scripts/gen_galdor_tables.py.\n")
        for idx in sorted(imaginary):
            re_, im = imaginary[idx]
            f.write("%d\t%s\t%r\t%r\t%r\n" % (idx, sym[idx], re_, im, pt.elements[idx].neutron.coherent))
    print("wrote", OUT, FIXTURE, "and", COMPLEX_FIXTURE)
    for Z, k in sorted(radius_source.items()):
        if k != "Metallic radius":
            print("radius of", Z, sym[Z], "from", k)


if __name__ == "__main__":
    main()
