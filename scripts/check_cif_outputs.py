#!/usr/bin/python3
"""Checks the CIF files the engine writes at the end of a run (Rpa = -1).

Runs tessicon on the two refined jobs of tests/data/engine/outputs2 (the
SiC + Zn example, and the same with an anisotropic Zn atom) in a scratch
directory, then for every CIF written:
  - parses it with gemmi and with cctbx's iotbx.cif (any error fails);
  - for the structure template: builds the structure of every phase block
    with both libraries and checks that they agree with each other and with
    the refined model as the rewritten control file holds it (cell, space
    group operators, atom sites, occupancies normalised by the first site,
    U from B or the equivalent U of the betas), each value within the
    precision the CIF gives it;
  - for the profile file: the number of profile rows equals
    _pd_proc_number_of_points and every reflection row has all its columns.
Writes what was read back to tests/data/engine/outputs2/cif_readback.txt,
which the engine tests compare with the engine's own CIF reader.

Usage: scripts/check_cif_outputs.py [path/to/tessicon]
Needs Debian's python3 with python3-gemmi and python3-cctbx.
"""
import math
import os
import re
import shutil
import subprocess
import sys
import tempfile

import gemmi
import iotbx.cif

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
DATA = os.path.join(ROOT, "tests", "data", "engine", "outputs2")
JOBS = ["sic_zn_cif", "sic_zn_aniso"]


def fail(msg):
    sys.exit("check_cif_outputs: " + msg)


def decimals(text):
    """Decimals of a CIF number as written (before any bracketed su)."""
    t = text.split("(")[0]
    return len(t.split(".")[1]) if "." in t else 0


def close(value, expected, text, what):
    tol = 0.51 * 10.0 ** (-decimals(text)) + 1e-7
    if abs(value - expected) > tol:
        fail(f"{what}: read {value} ({text}), model {expected}")


def model_from_pcr(path):
    """Phases of a rewritten control file: name, symbol, cell, atoms."""
    lines = open(path).read().splitlines()
    phases = []
    i = 0
    while i < len(lines):
        if lines[i].startswith("!  Data for PHASE number:"):
            ph = {"name": lines[i + 2].strip(), "atoms": []}
            phases.append(ph)
            i += 3
            continue
        if "<--Space group symbol" in lines[i] and phases:
            phases[-1]["symbol"] = lines[i].split("<--")[0].strip()
        if lines[i].startswith("!Atom Typ") and phases:
            j = i + 1
            while j < len(lines) and lines[j].startswith("!    beta11"):
                j += 1
            while j < len(lines) and not lines[j].startswith("!"):
                f = lines[j].split()
                atom = {"label": f[0], "x": [float(v) for v in f[2:5]], "B": float(f[5]), "occ": float(f[6]),
                        "nt": int(f[9])}
                j += 2
                if atom["nt"] == 2:
                    atom["betas"] = [float(v) for v in lines[j].split()[:6]]
                    j += 2
                phases[-1]["atoms"].append(atom)
            i = j
            continue
        if lines[i].startswith("!     a          b         c") and phases:
            phases[-1]["cell"] = [float(v) for v in lines[i + 1].split()[:6]]
        i += 1
    return phases


def site_multiplicity(ops, x):
    images = set()
    for op in ops:
        y = op.apply_to_xyz(x)
        images.add(tuple(round((v % 1.0) % 1.0, 4) % 1.0 for v in y))
    return len(images)


def u_equivalent(betas, cell):
    b11, b22, b33, b12, b13, b23 = betas
    beta = [[b11, b12, b13], [b12, b22, b23], [b13, b23, b33]]
    m = cell.orth.mat.tolist()
    tr = 0.0
    for r in range(3):
        for i in range(3):
            for j in range(3):
                tr += m[r][i] * beta[i][j] * m[r][j]
    return tr / (3.0 * 2.0 * math.pi ** 2)


def check_template(path, model, out):
    doc = gemmi.cif.read(path)
    cs = iotbx.cif.reader(file_path=path).build_crystal_structures()
    blocks = [b for b in doc if b.find_value("_cell_length_a")]
    if len(blocks) != len(model):
        fail(f"{path}: {len(blocks)} phase blocks for {len(model)} phases")
    for b, ph in zip(blocks, model):
        if " " in b.name:
            fail(f"{path}: blank in the block name {b.name!r}")
        st = gemmi.make_small_structure_from_block(b)
        xs = cs[b.name]
        gsg = gemmi.find_spacegroup_by_ops(gemmi.GroupOps([gemmi.Op(gemmi.cif.as_string(o)) for o in b.find_loop("_symmetry_equiv_pos_as_xyz")]))
        if gsg is None or xs.space_group().order_z() != len(list(gsg.operations())):
            fail(f"{path} {b.name}: operators do not make the group")
        hm = gemmi.find_spacegroup_by_name(ph["symbol"])
        if gsg.number != hm.number or xs.space_group_info().type().number() != hm.number:
            fail(f"{path} {b.name}: group {gsg.number} for {ph['symbol']}")
        names = ["_cell_length_a", "_cell_length_b", "_cell_length_c", "_cell_angle_alpha", "_cell_angle_beta",
                 "_cell_angle_gamma"]
        gcell = [st.cell.a, st.cell.b, st.cell.c, st.cell.alpha, st.cell.beta, st.cell.gamma]
        for k, nm in enumerate(names):
            text = b.find_value(nm)
            close(gcell[k], ph["cell"][k], text, f"{b.name} {nm} (gemmi)")
            close(xs.unit_cell().parameters()[k], ph["cell"][k], text, f"{b.name} {nm} (iotbx)")
        ops = list(gsg.operations())
        multip = len(ops)
        sites = b.find(["_atom_site_label", "_atom_site_fract_x", "_atom_site_fract_y", "_atom_site_fract_z",
                        "_atom_site_U_iso_or_equiv", "_atom_site_occupancy"])
        if len(sites) != len(ph["atoms"]) or len(st.sites) != len(ph["atoms"]) or xs.scatterers().size() != len(ph["atoms"]):
            fail(f"{path} {b.name}: site count")
        first = ph["atoms"][0]
        P = first["occ"] * multip / site_multiplicity(ops, first["x"])
        for row, site, sc, atom in zip(sites, st.sites, xs.scatterers(), ph["atoms"]):
            if row[0] != atom["label"] or site.label != atom["label"] or sc.label != atom["label"]:
                fail(f"{path}: label {row[0]} for {atom['label']}")
            for k in range(3):
                close(site.fract.tolist()[k], atom["x"][k], row[1 + k], f"{atom['label']} x{k + 1} (gemmi)")
                close(sc.site[k], atom["x"][k], row[1 + k], f"{atom['label']} x{k + 1} (iotbx)")
            m = site_multiplicity(ops, atom["x"])
            occ = atom["occ"] * multip / (m * P)
            close(site.occ, occ, row[5], f"{atom['label']} occupancy (gemmi)")
            close(sc.occupancy, occ, row[5], f"{atom['label']} occupancy (iotbx)")
            u = u_equivalent(atom["betas"], st.cell) if atom["nt"] == 2 else atom["B"] / (8 * math.pi ** 2)
            close(site.u_iso, u, row[4], f"{atom['label']} U (gemmi)")
            if atom["nt"] == 2:
                # iotbx takes U_eq from the anisotropic loop: the same trace.
                close(sc.u_iso_or_equiv(xs.unit_cell()), u, row[4], f"{atom['label']} U_eq (iotbx)")
                if not site.aniso.nonzero():
                    fail(f"{atom['label']}: no anisotropic row")
            else:
                close(sc.u_iso, u, row[4], f"{atom['label']} U (iotbx)")
            out.append(f"site {b.name} {atom['label']} {site.fract.x:.6f} {site.fract.y:.6f} {site.fract.z:.6f} "
                       f"{site.occ:.6f} {site.u_iso:.6f}")
        out.append(f"cell {b.name} " + " ".join(f"{v:.5f}" for v in gcell) + f" {multip}")


def check_profile(path, out):
    doc = gemmi.cif.read(path)
    iotbx.cif.reader(file_path=path)
    for b in doc:
        npts = int(b.find_value("_pd_proc_number_of_points"))
        rows = b.find(["_pd_proc_point_id", "_pd_proc_intensity_total", "_pd_calc_intensity_total",
                       "_pd_proc_intensity_bkg_calc"])
        if len(rows) != npts:
            fail(f"{path}: {len(rows)} profile rows, {npts} announced")
        refl = b.find(["_refln_index_h", "_refln_index_k", "_refln_index_l", "_refln_mult", "_pd_refln_phase_id",
                       "_refln_F_squared_meas", "_refln_F_squared_calc", "_refln_d_spacing"])
        if len(refl) == 0:
            fail(f"{path}: no reflections")
        out.append(f"profile {b.name} {npts} {len(refl)}")


def main():
    tessicon = sys.argv[1] if len(sys.argv) > 1 else os.path.join(ROOT, "build", "release", "engine", "tessicon")
    out = ["# What gemmi and iotbx.cif read back from the CIF files of the refined jobs (scripts/check_cif_outputs.py):",
           "# cell <block> a b c alpha beta gamma multip | site <block> label x y z occ U | profile <block> points refl"]
    with tempfile.TemporaryDirectory() as tmp:
        for job in JOBS:
            shutil.copy(os.path.join(DATA, job + ".pcr"), tmp)
            shutil.copy(os.path.join(ROOT, "examples", "sic_zn", "sic_zn.dat"), os.path.join(tmp, job + ".dat"))
            r = subprocess.run([tessicon, job, job], cwd=tmp, stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                               stdin=subprocess.DEVNULL, text=True)
            if r.returncode != 0:
                fail(f"tessicon {job}: exit {r.returncode}\n{r.stdout}")
            out.append(f"job {job}")
            check_template(os.path.join(tmp, job + ".cif"), model_from_pcr(os.path.join(tmp, job + ".pcr")), out)
            check_profile(os.path.join(tmp, job + "_prof.cif"), out)
    with open(os.path.join(DATA, "cif_readback.txt"), "w") as f:
        f.write("\n".join(out) + "\n")
    print("check_cif_outputs: every CIF parses in gemmi and iotbx.cif and reads back as the model")


if __name__ == "__main__":
    main()
