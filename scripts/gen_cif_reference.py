#!/usr/bin/python3
"""Reference values of the CIF fixtures, read with gemmi (an independent CIF
reader; iotbx.cif confirms the cells), and gemmi's verdict on the CIF templates the library writes.

Writes tests/data/cif_reference.txt:
  file <name>            one record group per fixture file (the data block
                         that holds the atom sites)
  cell a b c alpha beta gamma
  cell_su sa sb sc salpha sbeta sgamma
  group <number> <operators of the whole cell>
  site <label> <type> x y z occ u_iso multiplicity
  aniso <label> u11 u22 u33 u12 u13 u23 beta11 beta22 beta33 beta12 beta13 beta23
  end
and tests/data/cif_template_gemmi.txt, one line per golden template:
  <file> <parsed|FAILED> blocks=<names separated by commas> items=<count>

Run with Debian's interpreter from the top of the tree:
  /usr/bin/python3 scripts/gen_cif_reference.py
"""
import math
import os
import re

import gemmi
import iotbx.cif

DATA = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "data")
FIXTURES = ["cif_corundum.cif", "cif_monoclinic_aniso.cif", "cif_rutile_current_names.cif", "cif_text_fields.cif"]
TEMPLATES = ["cif_template_single.cif", "cif_template_powder.cif", "cif_template_other.cif",
             "cif_powder_profile.cif"]


def su_of(text):
    """Standard uncertainty of a CIF number such as 4.7602(4): 0.0004."""
    m = re.fullmatch(r"[-+]?(\d*)(?:\.(\d*))?(?:[eE][-+]?\d+)?\((\d+)\)", text.strip())
    if not m:
        return 0.0
    decimals = len(m.group(2) or "")
    return int(m.group(3)) * 10.0 ** (-decimals)


def atom_block(doc):
    for b in doc:
        if b.find_value("_atom_site_fract_x") is not None or b.find_loop("_atom_site_fract_x"):
            return b
    raise SystemExit("no atom sites")


def main():
    out = []
    for name in FIXTURES:
        doc = gemmi.cif.read(os.path.join(DATA, name))
        block = atom_block(doc)
        s = gemmi.make_small_structure_from_block(block)
        c = s.cell
        # iotbx reads the same cell (text fields are text to both)
        xs = list(iotbx.cif.reader(file_path=os.path.join(DATA, name)).build_crystal_structures().values())
        if xs:
            assert all(abs(u - v) < 1e-6 for u, v in
                       zip(xs[0].unit_cell().parameters(), (c.a, c.b, c.c, c.alpha, c.beta, c.gamma))), name
        out.append("file %s" % name)
        out.append("cell %.6f %.6f %.6f %.6f %.6f %.6f" % (c.a, c.b, c.c, c.alpha, c.beta, c.gamma))
        sus = [su_of(block.find_value(t) or "") for t in
               ("_cell_length_a", "_cell_length_b", "_cell_length_c",
                "_cell_angle_alpha", "_cell_angle_beta", "_cell_angle_gamma")]
        out.append("cell_su " + " ".join("%.6g" % v for v in sus))
        sg = s.find_spacegroup()
        order = len(sg.operations())
        out.append("group %d %d" % (sg.number, order))
        s.setup_cell_images()
        r = c.reciprocal()
        ra = (r.a, r.b, r.c)
        for site in s.sites:
            n_same = c.is_special_position(site.fract, 0.01)
            mult = order // (n_same + 1)
            f = site.fract
            out.append("site %s %s %.6f %.6f %.6f %.6f %.6f %d" %
                       (site.label, site.type_symbol, f.x, f.y, f.z, site.occ, site.u_iso, mult))
            if site.aniso.nonzero():
                a = site.aniso
                u = (a.u11, a.u22, a.u33, a.u12, a.u13, a.u23)
                pairs = ((0, 0), (1, 1), (2, 2), (0, 1), (0, 2), (1, 2))
                beta = [2.0 * math.pi ** 2 * u[k] * ra[i] * ra[j] for k, (i, j) in enumerate(pairs)]
                out.append("aniso %s " % site.label + " ".join("%.8g" % v for v in u) + " " +
                           " ".join("%.8g" % v for v in beta))
        out.append("end")
    with open(os.path.join(DATA, "cif_reference.txt"), "w") as fh:
        fh.write("\n".join(out) + "\n")

    verdict = []
    for name in TEMPLATES:
        path = os.path.join(DATA, name)
        try:
            doc = gemmi.cif.read(path)
            doc.check_for_missing_values()
            doc.check_for_duplicates()
            names = ",".join(b.name for b in doc)
            items = sum(1 for b in doc for it in b if it.pair is not None or it.loop is not None)
            verdict.append("%s parsed blocks=%s items=%d" % (name, names, items))
        except Exception as e:  # the verdict names the failure
            verdict.append("%s FAILED %s" % (name, str(e).splitlines()[0]))
    with open(os.path.join(DATA, "cif_template_gemmi.txt"), "w") as fh:
        fh.write("\n".join(verdict) + "\n")


if __name__ == "__main__":
    main()
