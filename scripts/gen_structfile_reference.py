#!/usr/bin/python3
"""Structure files in the layouts other programs write, and what cctbx (an
independent reader) makes of them.

Writes the CIF fixtures
  tests/data/cif_anatase_ops_origin1.cif   symbol 'I 41/a m d' (origin 2 in
                                           the tables) with the operators of
                                           origin choice 1, charged type symbols
  tests/data/cif_silicon_ops_origin1.cif   symbol 'F d -3 m' with the operators
                                           of origin choice 1
  tests/data/cif_cctbx_written.cif         a block as cctbx writes it (dotted
                                           cell and symmetry names)
  tests/data/cif_cctbx_dotted.cif          the same with the atom loops in
                                           dotted names as well
  tests/data/cif_aniso_first.cif           the anisotropic loop before the
                                           atom-site loop
and tests/data/structfile_reference.txt, one record group per fixture as read
by iotbx.cif:
  file <name>
  cell a b c alpha beta gamma
  cell_su 0 0 0 0 0 0
  group <number> <operators of the whole cell>
  site <label> <type> x y z occ u_iso multiplicity
  aniso <label> u11 u22 u33 u12 u13 u23 beta11 beta22 beta33 beta12 beta13 beta23
  end

the SHELX fixture tests/data/shx_shelxl_layout.res (anisotropic atoms split
3 + 3 and 2 + 4 over continuation lines, a peak column, two FVAR lines, a
comment holding "symm") with tests/data/shx_reference.txt in the same form
as read by iotbx.shelx, and tests/data/shx_template_cctbx.txt, cctbx's verdict on the SHELX templates
the library writes (tests/data/io_formats_shx_template_<code>.ins), one line
each:
  <file> accepted scatterers=<n> group=<number> order=<operators>
         [<label> <element> x y z u_iso ...]
  <file> REFUSED <reason>
and for the PATT and TREF templates a second line, "<file> without_job_line
<verdict>", on the template without that line.

Run with Debian's interpreter from the top of the tree:
  /usr/bin/python3 scripts/gen_structfile_reference.py
"""
import math
import os

import iotbx.cif
import iotbx.shelx
from cctbx import adptbx, crystal, sgtbx, xray
from cctbx.array_family import flex

DATA = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "data")

CELL_LINES = """_cell_length_a {0}
_cell_length_b {1}
_cell_length_c {2}
_cell_angle_alpha {3}
_cell_angle_beta {4}
_cell_angle_gamma {5}
"""

SITE_HEADER = """loop_
_atom_site_label
_atom_site_type_symbol
_atom_site_fract_x
_atom_site_fract_y
_atom_site_fract_z
_atom_site_U_iso_or_equiv
"""


def operator_loop(symbol):
    ops = sgtbx.space_group_info(symbol).group().all_ops()
    return "loop_\n_symmetry_equiv_pos_as_xyz\n" + "".join("'%s'\n" % o.as_xyz() for o in ops)


def symbol_vs_operators(name, cell, symbol, setting, sites):
    text = "data_%s\n" % name + CELL_LINES.format(*cell)
    text += "_symmetry_space_group_name_H-M '%s'\n" % symbol
    text += operator_loop(setting) + SITE_HEADER
    text += "".join("%s %s %s %s %s %s\n" % s for s in sites)
    return text


def cctbx_written():
    cs = crystal.symmetry(unit_cell=(7.1, 5.3, 9.2, 90, 104.5, 90), space_group_symbol="P 1 21/c 1")
    sc = [xray.scatterer("S1", (0.12, 0.23, 0.34), u=0.011, scattering_type="S"),
          xray.scatterer("C1", (0.41, 0.12, 0.07), u=0.017, scattering_type="C")]
    xs = xray.structure(crystal_symmetry=cs, scatterers=flex.xray_scatterer(sc))
    ucif = (0.012, 0.015, 0.010, 0.001, 0.003, -0.002)
    xs.scatterers()[0].u_star = adptbx.u_cif_as_u_star(cs.unit_cell(), ucif)
    xs.scatterers()[0].flags.set_use_u_aniso(True)
    xs.scatterers()[0].flags.set_use_u_iso(False)
    model = iotbx.cif.model.cif()
    model["cctbx"] = xs.as_cif_block()
    return str(model)


def dotted(text):
    """The atom loops too in the dotted names of the newer dictionaries
    (which iotbx.cif does not read: its reference is that of the text with
    the atom loops as cctbx writes them)."""
    out = []
    for line in text.splitlines():
        s = line.strip()
        if s.startswith("_atom_site_aniso_"):
            line = line.replace("_atom_site_aniso_", "_atom_site_aniso.", 1)
        elif s.startswith("_atom_site_"):
            line = line.replace("_atom_site_", "_atom_site.", 1)
        out.append(line)
    return "\n".join(out) + "\n"


def aniso_first():
    text = "data_cod\n" + CELL_LINES.format(5.5, 6.6, 7.7, 90, 97.3, 90)
    text += "_symmetry_space_group_name_H-M 'P 1 21/n 1'\n"
    text += ("loop_\n_atom_site_aniso_label\n_atom_site_aniso_U_11\n_atom_site_aniso_U_22\n"
             "_atom_site_aniso_U_33\n_atom_site_aniso_U_12\n_atom_site_aniso_U_13\n_atom_site_aniso_U_23\n"
             "Cu1 0.0101(2) 0.0123(2) 0.0145(3) 0.0011(1) 0.0021(1) -0.0007(1)\n"
             "O1 0.021 0.018 0.025 -0.002 0.004 0.001\n")
    text += SITE_HEADER + "_atom_site_occupancy\n"
    text += "Cu1 Cu 0.5 0 0.5 0.0123 1\nO1 O 0.2113(4) 0.3012(5) 0.4411(3) 0.0215 1\nN1 N 0.1 0.2 0.3 0.03 0.5\n"
    return text


def structure_lines(name, x):
    """The record group of one structure as cctbx holds it."""
    uc = x.unit_cell()
    g = x.space_group()
    rp = uc.reciprocal_parameters()
    out = ["file %s" % name, "cell %.6f %.6f %.6f %.6f %.6f %.6f" % uc.parameters(), "cell_su 0 0 0 0 0 0",
           "group %d %d" % (x.space_group_info().type().number(), g.order_z())]
    table = x.site_symmetry_table()
    for i, sc in enumerate(x.scatterers()):
        f = sc.site
        mult = table.get(i).multiplicity()
        uiso = adptbx.u_star_as_u_iso(uc, sc.u_star) if sc.flags.use_u_aniso() else sc.u_iso
        out.append("site %s %s %.6f %.6f %.6f %.6f %.6f %d" %
                   (sc.label, sc.scattering_type, f[0], f[1], f[2], sc.occupancy, uiso, mult))
        if sc.flags.use_u_aniso():
            u = adptbx.u_star_as_u_cif(uc, sc.u_star)
            pairs = ((0, 0), (1, 1), (2, 2), (0, 1), (0, 2), (1, 2))
            beta = [2.0 * math.pi ** 2 * u[k] * rp[a] * rp[b] for k, (a, b) in enumerate(pairs)]
            out.append("aniso %s " % sc.label + " ".join("%.8g" % v for v in u) + " " +
                       " ".join("%.8g" % v for v in beta))
    out.append("end")
    return out


def reference(name, text):
    xs = iotbx.cif.reader(input_string=REFERENCE_TEXT.get(name, text)).build_crystal_structures()
    assert len(xs) == 1, name
    (x,) = xs.values()
    return structure_lines(name, x)


REFERENCE_TEXT = {}


def main():
    fixtures = {
        "cif_anatase_ops_origin1.cif": symbol_vs_operators(
            "anatase", (3.785, 3.785, 9.514, 90, 90, 90), "I 41/a m d", "I 41/a m d :1",
            [("Ti1", "Ti4+", 0, 0, 0, 0.006), ("O1", "O2-", 0, 0, 0.2081, 0.008)]),
        "cif_silicon_ops_origin1.cif": symbol_vs_operators(
            "silicon", (5.4307, 5.4307, 5.4307, 90, 90, 90), "F d -3 m", "F d -3 m :1",
            [("Si1", "Si", 0, 0, 0, 0.005)]),
        "cif_cctbx_written.cif": cctbx_written(),
        "cif_cctbx_dotted.cif": dotted(cctbx_written()),
        "cif_aniso_first.cif": aniso_first(),
    }
    REFERENCE_TEXT["cif_cctbx_dotted.cif"] = fixtures["cif_cctbx_written.cif"]
    ref = []
    for name, text in fixtures.items():
        with open(os.path.join(DATA, name), "w") as fh:
            fh.write(text)
        ref += reference(name, text)
    with open(os.path.join(DATA, "structfile_reference.txt"), "w") as fh:
        fh.write("\n".join(ref) + "\n")
    with open(os.path.join(DATA, "shx_reference.txt"), "w") as fh:
        fh.write("\n".join(shelx_reference("shx_shelxl_layout.res", SHELXL_LAYOUT)) + "\n")
    template_verdicts()


def verdict(name, text):
    path = os.path.join(DATA, ".cctbx_check.ins")
    with open(path, "w") as fh:
        fh.write(text)
    try:
        xs = iotbx.shelx._cctbx_xray_structure_from(filename=path)
        line = "accepted scatterers=%d group=%d order=%d" % (
            xs.scatterers().size(), xs.space_group_info().type().number(), xs.space_group().order_z())
        for sc in xs.scatterers():
            line += " %s %s %.5f %.5f %.5f %.5f" % ((sc.label, sc.scattering_type) + tuple(sc.site) + (sc.u_iso,))
        return line
    except Exception as e:  # the verdict names the failure
        return "REFUSED " + (str(e).splitlines()[0] if str(e) else type(e).__name__)
    finally:
        os.remove(path)


SHELXL_LAYOUT = """TITL quartz in P 32 2 1, as a refinement program writes it
CELL 0.71073 4.9134 4.9134 5.4052 90 90 120
ZERR 3 0.0002 0.0002 0.0003 0 0 0
LATT -1 !P, non centrosymmetric
SYMM -Y, X-Y, 2/3+Z
SYMM -X+Y, -X, 1/3+Z
SYMM Y, X, -Z
SYMM X-Y, -Y, 1/3-Z
SYMM -X, -X+Y, 2/3-Z
SFAC Si O
UNIT 3 6
L.S. 10
FMAP 2 ! the map is written, no symm instruction here
FVAR 0.5 1.0
FVAR 0.75
Si1 1 0.4699 0.0000 0.666667 10.5 0.00665 0.0053 0.0074 =
 -0.0001 -0.00005 0.00265
O1 2 0.4141 0.2681 0.7854 21.0 0.0161 0.0108 =
 0.0126 -0.0036 -0.0028 0.0083
O2 2 0.1 0.2 0.3 -31.0 0.02 1.34
HKLF 4
END
"""


def shelx_reference(name, text):
    """The fixture is written as given; iotbx.shelx, which takes no peak
    column, reads it with that column left out."""
    with open(os.path.join(DATA, name), "w") as fh:
        fh.write(text)
    path = os.path.join(DATA, ".cctbx_check.res")
    with open(path, "w") as fh:
        fh.write(text.replace(" 0.02 1.34\n", " 0.02\n"))
    try:
        x = iotbx.shelx._cctbx_xray_structure_from(filename=path)
    finally:
        os.remove(path)
    return structure_lines(name, x)


def template_verdicts():
    """iotbx.shelx knows the refinement instructions but not the PATT and
    TREF of structure solution, which it takes for atom lines: those two
    templates are also judged without that one line."""
    out = []
    for code in range(4):
        name = "io_formats_shx_template_%d.ins" % code
        with open(os.path.join(DATA, name)) as fh:
            text = fh.read()
        out.append("%s %s" % (name, verdict(name, text)))
        kept = [l for l in text.splitlines() if l.split()[:1] not in (["PATT"], ["TREF"])]
        if len(kept) != len(text.splitlines()):
            out.append("%s without_job_line %s" % (name, verdict(name, "\n".join(kept) + "\n")))
    with open(os.path.join(DATA, "shx_template_cctbx.txt"), "w") as fh:
        fh.write("\n".join(out) + "\n")


if __name__ == "__main__":
    main()
