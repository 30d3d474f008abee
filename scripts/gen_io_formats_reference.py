#!/usr/bin/python3
"""Reference values of the structure-file readers, for tests/data/io_formats_reference.txt.

Reads the fixtures tests/data/io_formats_oxides.ocf (keyword structure-input
file, two phases), tests/data/io_formats_urea.ins (SHELX instruction file
with free variables and riding hydrogens) and tests/data/io_formats_disorder.ins
(disorder by PART n sof) and writes what the readers must
give for them, computed by cctbx (iotbx.shelx reads the .ins on its own;
sgtbx, uctbx and adptbx give multiplicities, metrics and betas) and checked
against gemmi (space-group operations and site multiplicities).

Run with Debian's interpreter: /usr/bin/python3 scripts/gen_io_formats_reference.py
"""

import math
import os
import re
import sys

import gemmi
import iotbx.shelx
from cctbx import adptbx, crystal, sgtbx, uctbx

HERE = os.path.dirname(os.path.abspath(__file__))
DATA = os.path.join(HERE, "..", "tests", "data")
TWO_PI2 = 2.0 * math.pi ** 2
EIGHT_PI2 = 78.95683  # B = 8 pi^2 U as the readers take it

out = []


def number(word):
    """value(deviation) -> (value, deviation)."""
    m = re.fullmatch(r"([-+]?\d*\.?\d*)(?:\((\d+)\))?", word)
    v = float(m.group(1))
    d = 0.0
    if m.group(2):
        dec = len(m.group(1).split(".")[1]) if "." in m.group(1) else 0
        d = int(m.group(2)) / 10 ** dec
    return v, d


def gemmi_multiplicity(sg, cell, xyz):
    ss = gemmi.SmallStructure()
    ss.cell = gemmi.UnitCell(*cell)
    ss.spacegroup_hm = sg.xhm()
    ss.setup_cell_images()
    return len(sg.operations()) // (ss.cell.is_special_position(gemmi.Fractional(*xyz), 0.01) + 1)


def write_group(sg_info, gemmi_sg):
    g = sg_info.group()
    assert g.order_z() == len(gemmi_sg.operations()), (g.order_z(), len(gemmi_sg.operations()))
    centred = 1 if not g.is_centric() else (2 if g.is_origin_centric() else 0)
    out.append("group %d %d %d %s" % (g.order_z(), g.order_p() // (2 if g.is_centric() else 1), centred,
                                      g.conventional_centring_type_symbol()))


def write_cell(uc, std):
    p = uc.parameters()
    out.append("cell " + " ".join("%.6f" % v for v in p))
    out.append("cell_std " + " ".join("%.6f" % v for v in std))
    out.append("volume %.6f" % uc.volume())
    out.append("rcell " + " ".join("%.8f" % v for v in uc.reciprocal_parameters()[:3]))


def write_atom(label, chem, site, occ, mult, biso, ueq, utype, u):
    out.append("atom %s %s %s %.6f %d %.6f %.7f %s %s" % (
        label, chem, " ".join("%.6f" % v for v in site), occ, mult, biso, ueq, utype,
        " ".join("%.8f" % v for v in u)))


# ---------------------------------------------------------------- keyword file

def ocf_phases(path):
    lines = open(path).read().splitlines()
    starts = [i for i, l in enumerate(lines) if l.strip().lower().startswith("phase_")]
    for k, s in enumerate(starts):
        e = starts[k + 1] if k + 1 < len(starts) else len(lines) - 1
        yield k + 1, lines[s:e + 1]


def ocf_reference():
    path = os.path.join(DATA, "io_formats_oxides.ocf")
    for phase, lines in ocf_phases(path):
        out.append("# io_formats_oxides.ocf phase %d" % phase)
        cell_line = next(l for l in lines if l.upper().startswith("CELL"))
        vals = [number(w) for w in cell_line.split()[1:7]]
        cell = [v for v, _ in vals]
        std = [d for _, d in vals]
        symbol = next(l for l in lines if l.upper().startswith("SPGR")).split("!")[0].split(None, 1)[1].strip()
        info = sgtbx.space_group_info(symbol)
        gsg = gemmi.SpaceGroup(symbol)
        uc = uctbx.unit_cell(cell)
        write_cell(uc, std)
        write_group(info, gsg)
        sym = crystal.symmetry(unit_cell=uc, space_group_info=info)
        for i, l in enumerate(lines):
            if not l.startswith("ATOM"):
                continue
            w = l.split()
            label, chem_word = w[1], w[2]
            nums = [number(x)[0] for x in w[3:]]
            site = nums[0:3]
            biso = nums[3] if len(nums) > 3 else 0.0
            occ = nums[4] if len(nums) > 4 else 0.0
            mult = sym.special_position_settings().site_symmetry(site).multiplicity()
            assert mult == gemmi_multiplicity(gsg, cell, site)
            kind = lines[i + 1].split()[0].upper() if i + 1 < len(lines) else ""
            u = [0.0] * 6
            utype = "none"
            if kind in ("U_IJ", "B_IJ", "BETA"):
                terms = [number(x)[0] for x in lines[i + 1].split()[1:7]]
                if kind == "U_IJ":
                    u = [TWO_PI2 * t for t in adptbx.u_cif_as_u_star(uc, terms)]
                elif kind == "B_IJ":
                    u = [TWO_PI2 * t for t in adptbx.u_cif_as_u_star(uc, [b / (8 * math.pi ** 2) for b in terms])]
                else:
                    u = terms
                utype = "beta"
            chem = chem_word[0] if chem_word[1:2] in "0123456789+-" else chem_word[:2]
            write_atom(label, chem, site, occ, mult, biso, 0.0, utype, u)


# ---------------------------------------------------------------- SHELX file

def shelx_reference(name):
    path = os.path.join(DATA, name)
    out.append("# " + name)
    xs = iotbx.shelx._cctbx_xray_structure_from(filename=path)
    uc = xs.unit_cell()
    std = [0.0] * 6
    for l in open(path):
        if l.upper().startswith("ZERR"):
            std = [float(x) for x in l.split()[2:8]]
    write_cell(uc, std)
    gsg = gemmi.find_spacegroup_by_ops(gemmi.GroupOps(
        [gemmi.Op(op.as_xyz()) for op in xs.space_group().all_ops()]))
    write_group(xs.space_group_info(), gsg)
    order_z = xs.space_group().order_z()
    for sc in xs.scatterers():
        mult = sc.multiplicity()
        assert mult == gemmi_multiplicity(gsg, uc.parameters(), sc.site)
        occ = sc.occupancy * mult / order_z  # the SHELX site occupancy
        ueq = sc.u_iso_or_equiv(uc)
        if sc.flags.use_u_aniso():
            u = [TWO_PI2 * t for t in sc.u_star]
            utype = "beta"
        else:
            u = [0.0] * 6
            utype = "u_ij"
        write_atom(sc.label, sc.scattering_type[:2], sc.site, occ, mult, EIGHT_PI2 * ueq, ueq, utype, u)


def main():
    ocf_reference()
    shelx_reference("io_formats_urea.ins")
    # PART n sof: the sof applies to every atom up to the next PART
    shelx_reference("io_formats_disorder.ins")
    target = os.path.join(DATA, "io_formats_reference.txt")
    with open(target, "w") as f:
        f.write("# Written by scripts/gen_io_formats_reference.py (%s, gemmi %s); do not edit.\n"
                % ("Debian python3-cctbx", gemmi.__version__))
        f.write("\n".join(out) + "\n")
    print("wrote", target, file=sys.stderr)


if __name__ == "__main__":
    main()
