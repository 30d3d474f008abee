#!/usr/bin/python3
"""Checks the files the engine writes at the end of a run for other programs
with independent readers (cctbx's iotbx, gemmi, PyCifRW), and writes what
they read back as fixtures that the engine tests compare with the library's
own readers.

Runs tessicon in a scratch directory on the refined jobs of
tests/data/engine/outputs2 (the SiC + Zn example as is, with an anisotropic
Zn atom, and with an anisotropic Zn that also refines its Biso and writes the
SHELX pair; the microstructure job with its size and strain maps), on the
bundled SiC + Zn example from its starting values, on the corundum example
and on the MnF2 job with a magnetic phase, their output flags set for these
files, then:
  - structure CIF (Rpa -1): parses with gemmi, iotbx.cif and PyCifRW; builds
    every phase block with gemmi and iotbx and checks cell, space group,
    sites, chemical occupancies (Occ g / m) and U (from B, or the equivalent
    U of the betas plus Biso) against the rewritten control file, each
    within the precision the CIF gives it; every site's type symbol is spelt
    as an atom-type row of the file and names a chemical element; Z, the
    formula and its weight are written;
  - profile CIF: one row per announced point, every reflection row complete;
    for the bundled example (whose last cycle still shifts the SiC Biso by
    0.03), the job with an anisotropic Zn and the one with Biso on an
    anisotropic atom, cctbx's F^2 computed from the structure CIF (its own
    Cromer-Mann and dispersion rows, the Friedel mean of a powder reflection)
    equals the engine's F^2_calc within 0.1 %;
  - structure CIF of the magnetic job: every atom site of every block, the
    magnetic atoms included, has its U_iso_or_equiv and adp_type, and U is
    the B of the rewritten control file over 8 pi^2;
  - SHELX pair (Fou 2): iotbx builds the structure of every .ins with all
    its atoms, cell, group, occupancies and U of the control file (the total
    displacement for an anisotropic atom); the HKLF 3 file of each phase
    reads every row, none with sigma 0;
  - sequential file (Rpa -2): every parameter line splits into its four
    fields (number, name, value, deviation);
  - binary maps (Jvi 5, the size and strain diagrams of the microstructure
    job): the header's mean and standard deviation are those of the grid.
Writes tests/data/engine/outputs2/cif_readback.txt and outputs_readback.txt.

Usage: scripts/check_cif_outputs.py [path/to/tessicon]
Needs Debian's python3 with python3-gemmi, python3-cctbx and python3-pycifrw.
"""
import math
import os
import re
import shutil
import struct
import subprocess
import sys
import tempfile

import CifFile
import gemmi
import iotbx.cif
from cctbx import adptbx, miller, xray
from cctbx.array_family import flex
from cctbx.eltbx import xray_scattering
from iotbx import reflection_file_reader

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
DATA = os.path.join(ROOT, "tests", "data", "engine", "outputs2")
SIC_DAT = os.path.join(ROOT, "examples", "sic_zn", "sic_zn.dat")
MICRO = os.path.join(ROOT, "tests", "data", "engine", "micro_job")
MAG = os.path.join(ROOT, "tests", "data", "engine", "mag_job")

# name, control file, data file, output flags set on the control file
# (Rpa, Hkl, Fou; None keeps the file's), the checks that apply.
JOBS = [
    ("sic_zn_cif", os.path.join(DATA, "sic_zn_cif.pcr"), SIC_DAT, None, {"cif"}),
    ("sic_zn_aniso", os.path.join(DATA, "sic_zn_aniso.pcr"), SIC_DAT, None, {"cif", "fcalc"}),
    ("sic_zn_shelx", os.path.join(DATA, "sic_zn_shelx.pcr"), SIC_DAT, None, {"cif", "fcalc", "shelx"}),
    ("sic_zn_seq", os.path.join(DATA, "sic_zn_shelx.pcr"), SIC_DAT, (-2, 0, 0), {"seq"}),
    ("al2o3", os.path.join(ROOT, "examples", "al2o3_neutron", "al2o3.pcr"),
     os.path.join(ROOT, "examples", "al2o3_neutron", "al2o3.dat"), (-1, -2, 2), {"cif", "shelx"}),
    ("micro_maps", os.path.join(DATA, "micro_maps.pcr"), os.path.join(MICRO, "micro.dat"), None, {"maps"}),
    ("sic_zn", os.path.join(ROOT, "examples", "sic_zn", "sic_zn.pcr"), SIC_DAT, (-1, 0, 0), {"cif", "fcalc"}),
    ("mnf2", os.path.join(MAG, "mnf2.pcr"), os.path.join(MAG, "mnf2.dat"), (-1, 0, 0), {"adp"}),
]
# Further files a job reads (the resolution file of the microstructure job).
EXTRA = {"micro_maps": [os.path.join(MICRO, "micro.irf")]}


def fail(msg):
    sys.exit("check_cif_outputs: " + msg)


def set_output_flags(lines, flags):
    """The control file with Rpa, Hkl and Fou of the line after "!Ipr Ppl"."""
    for i, l in enumerate(lines):
        if l.startswith("!Ipr Ppl"):
            f = lines[i + 1].split()
            f[11], f[13], f[14] = (str(v) for v in flags)
            lines[i + 1] = "".join("%4s" % v for v in f)
            return lines
    fail("no output-flag line")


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


def total_u_cif(atom, uc):
    """U_ij (CIF convention) of the betas plus Biso, as cctbx forms them."""
    b11, b22, b33, b12, b13, b23 = atom["betas"]
    u_star = [b / (2.0 * math.pi ** 2) for b in (b11, b22, b33, b12, b13, b23)]
    iso = adptbx.u_iso_as_u_star(uc, atom["B"] / (8.0 * math.pi ** 2))
    return list(adptbx.u_star_as_u_cif(uc, tuple(a + b for a, b in zip(u_star, iso))))


def u_equivalent(atom, uc):
    if atom["nt"] != 2:
        return atom["B"] / (8 * math.pi ** 2)
    b11, b22, b33, b12, b13, b23 = atom["betas"]
    u_star = [b / (2.0 * math.pi ** 2) for b in (b11, b22, b33, b12, b13, b23)]
    return adptbx.u_star_as_u_iso(uc, u_star) + atom["B"] / (8 * math.pi ** 2)


def check_template(path, model, out):
    doc = gemmi.cif.read(path)
    cs = iotbx.cif.reader(file_path=path).build_crystal_structures()
    pycif = CifFile.ReadCif(path)
    blocks = [b for b in doc if b.find_value("_cell_length_a")]
    if len(blocks) != len(model):
        fail(f"{path}: {len(blocks)} phase blocks for {len(model)} phases")
    types = set()
    for b in doc:
        for t in b.find_values("_atom_type_symbol"):
            types.add(gemmi.cif.as_string(t))
    for b, ph in zip(blocks, model):
        if " " in b.name:
            fail(f"{path}: blank in the block name {b.name!r}")
        if b.name.lower() not in [k.lower() for k in pycif.keys()]:
            fail(f"{path}: PyCifRW has no block {b.name}")
        pb = pycif[b.name]
        for item in ("_cell_formula_units_Z", "_chemical_formula_sum", "_chemical_formula_weight"):
            if pb[item] in ("?", "."):
                fail(f"{path} {b.name}: {item} not written")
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
                        "_atom_site_U_iso_or_equiv", "_atom_site_occupancy", "_atom_site_type_symbol"])
        if len(sites) != len(ph["atoms"]) or len(st.sites) != len(ph["atoms"]) or xs.scatterers().size() != len(ph["atoms"]):
            fail(f"{path} {b.name}: site count")
        content = 0.0
        for row, site, sc, atom in zip(sites, st.sites, xs.scatterers(), ph["atoms"]):
            if row[0] != atom["label"] or site.label != atom["label"] or sc.label != atom["label"]:
                fail(f"{path}: label {row[0]} for {atom['label']}")
            if row[6] not in types:
                fail(f"{path}: type {row[6]} of {row[0]} has no atom-type row ({sorted(types)})")
            if site.element.name == "X":
                fail(f"{path}: gemmi finds no element for {row[6]}")
            for k in range(3):
                close(site.fract.tolist()[k], atom["x"][k], row[1 + k], f"{atom['label']} x{k + 1} (gemmi)")
                close(sc.site[k], atom["x"][k], row[1 + k], f"{atom['label']} x{k + 1} (iotbx)")
            m = site_multiplicity(ops, atom["x"])
            occ = atom["occ"] * multip / m
            close(site.occ, occ, row[5], f"{atom['label']} occupancy (gemmi)")
            close(sc.occupancy, occ, row[5], f"{atom['label']} occupancy (iotbx)")
            content += occ * m
            u = u_equivalent(atom, xs.unit_cell())
            close(site.u_iso, u, row[4], f"{atom['label']} U (gemmi)")
            if atom["nt"] == 2:
                close(sc.u_iso_or_equiv(xs.unit_cell()), u, row[4], f"{atom['label']} U_eq (iotbx)")
                if not site.aniso.nonzero():
                    fail(f"{atom['label']}: no anisotropic row")
                want = total_u_cif(atom, xs.unit_cell())
                got = adptbx.u_star_as_u_cif(xs.unit_cell(), sc.u_star)
                for k in range(6):
                    if abs(got[k] - want[k]) > 2e-5:
                        fail(f"{atom['label']} U{k + 1}: iotbx {got[k]}, model {want[k]}")
            else:
                close(sc.u_iso, u, row[4], f"{atom['label']} U (iotbx)")
            out.append(f"site {b.name} {atom['label']} {row[6]} {site.fract.x:.6f} {site.fract.y:.6f} "
                       f"{site.fract.z:.6f} {site.occ:.6f} {site.u_iso:.6f}")
        z = int(pb["_cell_formula_units_Z"])
        out.append(f"cell {b.name} " + " ".join(f"{v:.5f}" for v in gcell) + f" {multip} {z}")


def check_profile(path, out):
    doc = gemmi.cif.read(path)
    iotbx.cif.reader(file_path=path)
    CifFile.ReadCif(path)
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


def check_fcalc(job, structure, profile, out):
    """cctbx's F^2 from the structure CIF against the engine's F^2_calc."""
    model = iotbx.cif.reader(file_path=structure).model()
    xss = iotbx.cif.reader(file_path=structure).build_crystal_structures()
    types = {}
    for name in model.keys():
        blk = model[name]
        if "_atom_type_symbol" not in blk:
            continue
        for i, s in enumerate(blk["_atom_type_symbol"]):
            a = [float(blk["_atom_type_scat_Cromer_Mann_a%d" % k][i]) for k in range(1, 5)]
            b = [float(blk["_atom_type_scat_Cromer_Mann_b%d" % k][i]) for k in range(1, 5)]
            c = float(blk["_atom_type_scat_Cromer_Mann_c"][i])
            types[s] = (xray_scattering.gaussian(a, b, c), float(blk["_atom_type_scat_dispersion_real"][i]),
                        float(blk["_atom_type_scat_dispersion_imag"][i]))
    rows = gemmi.cif.read(profile)[0].find(["_refln_index_h", "_refln_index_k", "_refln_index_l",
                                            "_pd_refln_phase_id", "_refln_F_squared_calc"])
    worst = 0.0
    for pid, (name, xs) in enumerate(xss.items(), 1):
        reg = {}
        for sc in xs.scatterers():
            g, fp, fdp = types[sc.scattering_type]
            sc.fp, sc.fdp = fp, fdp
            reg[sc.scattering_type] = g
        xs.scattering_type_registry(custom_dict=reg)
        idx = [(int(r[0]), int(r[1]), int(r[2])) for r in rows if int(r[3]) == pid]
        f2 = [float(r[4]) for r in rows if int(r[3]) == pid]
        if not idx:
            fail(f"{profile}: no reflection of phase {pid}")
        plus = miller.set(xs.crystal_symmetry(), flex.miller_index(idx), anomalous_flag=True)
        minus = miller.set(xs.crystal_symmetry(), -flex.miller_index(idx), anomalous_flag=True)
        fp = plus.structure_factors_from_scatterers(xs, algorithm="direct").f_calc().data()
        fm = minus.structure_factors_from_scatterers(xs, algorithm="direct").f_calc().data()
        # A powder reflection is the mean of the Friedel pair.
        mean = (flex.norm(fp) + flex.norm(fm)) / 2.0
        for h, cc, e in zip(idx, mean, f2):
            rel = abs(cc - e) / e
            worst = max(worst, rel)
            if rel > 1e-3:
                fail(f"{job} phase {pid} {h}: cctbx F^2 {cc:.4f}, engine {e:.4f}")
            out.append(f"fcalc {job} {pid} {h[0]} {h[1]} {h[2]} {cc:.4f}")
    print(f"check_cif_outputs: {job}: cctbx F^2 within {100 * worst:.3f} % of the engine's")


def atom_b_values(path):
    """B of every atom of a rewritten control file, by phase and label; the
    atom lines of nuclear and magnetic phases alike (B follows x, y, z)."""
    lines = open(path).read().splitlines()
    phases, i = [], 0
    while i < len(lines):
        if lines[i].startswith("!  Data for PHASE number:"):
            phases.append({})
        elif lines[i].startswith("!Atom Typ") and phases:
            magnetic = "Mag Vek" in lines[i]
            j = i + 1
            while j < len(lines) and lines[j].startswith("!"):
                j += 1
            while j < len(lines) and not lines[j].startswith("!"):
                f = lines[j].split()
                phases[-1][f[0]] = float(f[7] if magnetic else f[5])
                # Codes line, and the second pair of lines of a magnetic atom.
                j += 4 if magnetic else 2
            i = j
            continue
        i += 1
    return phases


def check_adp(job, path, pcr, out):
    """Every atom site of every block has its U and ADP type written."""
    doc = gemmi.cif.read(path)
    blocks = [b for b in doc if b.find_value("_cell_length_a")]
    phases = atom_b_values(pcr)
    if len(blocks) != len(phases):
        fail(f"{path}: {len(blocks)} phase blocks for {len(phases)} phases")
    for b, atoms in zip(blocks, phases):
        rows = b.find(["_atom_site_label", "_atom_site_U_iso_or_equiv", "_atom_site_adp_type"])
        if len(rows) != len(atoms):
            fail(f"{path} {b.name}: {len(rows)} sites for {len(atoms)} atoms")
        for r in rows:
            label, u, kind = r[0], r[1], r[2]
            if u in ("?", ".") or kind in ("?", "."):
                fail(f"{path} {b.name} {label}: U {u!r}, adp_type {kind!r}")
            value = gemmi.cif.as_number(u)
            close(value, atoms[label] / (8 * math.pi ** 2), u, f"{b.name} {label} U")
            out.append(f"adp {job} {b.name} {label} {kind} {value:.6f}")


def check_shelx(job, work, model, out):
    """The .ins and HKLF 3 file of every phase, read by iotbx."""
    several = len(model) > 1
    for p, ph in enumerate(model, 1):
        stem = job + (str(p) if several else "")
        ins = os.path.join(work, stem + ".ins")
        xs = xray.structure.from_shelx(filename=ins, strictly_shelxl=False)
        uc = xs.unit_cell()
        for k in range(6):
            if abs(uc.parameters()[k] - ph["cell"][k]) > 6e-5:
                fail(f"{ins}: cell {uc.parameters()} for {ph['cell']}")
        hm = gemmi.find_spacegroup_by_name(ph["symbol"])
        if xs.space_group_info().type().number() != hm.number:
            fail(f"{ins}: group {xs.space_group_info()} for {ph['symbol']}")
        if xs.scatterers().size() != len(ph["atoms"]):
            fail(f"{ins}: {xs.scatterers().size()} atoms for {len(ph['atoms'])}")
        ops = [gemmi.Op(o.as_xyz()) for o in xs.space_group()]
        for sc, atom in zip(xs.scatterers(), ph["atoms"]):
            if sc.label.upper() != atom["label"].upper():
                fail(f"{ins}: label {sc.label} for {atom['label']}")
            for k in range(3):
                if abs(sc.site[k] - atom["x"][k]) > 6e-6:
                    fail(f"{ins} {sc.label}: x{k + 1} {sc.site[k]} for {atom['x'][k]}")
            occ = atom["occ"] * len(ops) / site_multiplicity(ops, atom["x"])
            if abs(sc.occupancy - occ) > 2e-4:
                fail(f"{ins} {sc.label}: occupancy {sc.occupancy} for {occ}")
            if atom["nt"] == 2:
                got = adptbx.u_star_as_u_cif(uc, sc.u_star)
                want = total_u_cif(atom, uc)
                for k in range(6):
                    if abs(got[k] - want[k]) > 6e-6:
                        fail(f"{ins} {sc.label}: U{k + 1} {got[k]} for {want[k]}")
                u = " ".join(f"{v:.5f}" for v in got)
            else:
                if abs(sc.u_iso - atom["B"] / (8 * math.pi ** 2)) > 6e-6:
                    fail(f"{ins} {sc.label}: Uiso {sc.u_iso}")
                u = f"{sc.u_iso:.5f}"
            out.append(f"ins {job} {stem}.ins {sc.label} {sc.scattering_type} {sc.site[0]:.5f} {sc.site[1]:.5f} "
                       f"{sc.site[2]:.5f} {sc.occupancy:.5f} {u}")
        out.append(f"ins_cell {job} {stem}.ins " + " ".join(f"{v:.4f}" for v in uc.parameters())
                   + f" {xs.space_group().order_z()}")
        fou = os.path.join(work, stem + ".fou")
        arrays = reflection_file_reader.any_reflection_file(fou + "=hklf3").as_miller_arrays(
            crystal_symmetry=xs.crystal_symmetry())
        nlines = sum(1 for l in open(fou) if l.strip())
        if len(arrays) != 1 or arrays[0].size() != nlines:
            fail(f"{fou}: iotbx reads {[a.size() for a in arrays]} of {nlines} rows")
        if flex.min(arrays[0].sigmas()) <= 0:
            fail(f"{fou}: a reflection with sigma 0")
        out.append(f"hklf {job} {stem}.fou {arrays[0].size()}")


def check_seq(job, path, out):
    lines = open(path).read().splitlines()
    if not lines or not lines[0].startswith("NEW_REFINEMENT"):
        fail(f"{path}: no NEW_REFINEMENT line")
    npar = int(lines[1].split()[1])
    params = lines[-npar:]
    for k, l in enumerate(params, 1):
        f = l.split()
        if len(f) != 4 or int(f[0]) != k:
            fail(f"{path}: parameter line {l!r} does not split into number, name, value, deviation")
        float(f[2])
        float(f[3])
        out.append(f"seq {job} {k} {f[1]} {f[2]} {f[3]}")
    parval = lines[4].split()
    if parval[0] != "PARVAL" or int(parval[1]) != int(lines[2].split()[1]):
        fail(f"{path}: PARVAL line {lines[4]!r}")


def read_records(path):
    """The records of a sequential binary file, each framed by its 4-byte
    little-endian length."""
    data = open(path, "rb").read()
    out, at = [], 0
    while at < len(data):
        n = struct.unpack_from("<I", data, at)[0]
        out.append(data[at + 4:at + 4 + n])
        if struct.unpack_from("<I", data, at + 4 + n)[0] != n:
            fail(f"{path}: record framing broken at byte {at}")
        at += 8 + n
    return out


def check_maps(job, work, out):
    """Every binary map: its header's mean and standard deviation are those
    of the grid it holds."""
    maps = sorted(f for f in os.listdir(work) if f.endswith(".bin"))
    if not maps:
        fail(f"{job}: no binary map written")
    for name in maps:
        r = read_records(os.path.join(work, name))
        nx, ny, nz = struct.unpack_from("<3i", r[8], 0)
        if len(r) != 10 + nx * ny:
            fail(f"{name}: {len(r)} records for a {nx} x {ny} x {nz} grid")
        values = []
        for rec in r[10:]:
            values += struct.unpack("<%df" % nz, rec)
        mean = sum(values) / len(values)
        sd = math.sqrt(max(0.0, sum(v * v for v in values) / len(values) - mean * mean))
        hmean, hsd = struct.unpack_from("<2f", r[9], 0)
        if abs(hmean - mean) > 1e-5 * max(1.0, abs(mean)) or abs(hsd - sd) > 1e-5 * max(1.0, sd):
            fail(f"{name}: header {hmean} {hsd}, grid {mean} {sd}")
        out.append(f"map {job} {name} {nx} {ny} {nz} {mean:.6f} {sd:.6f}")


def main():
    tessicon = sys.argv[1] if len(sys.argv) > 1 else os.path.join(ROOT, "build", "release", "engine", "tessicon")
    cif_out = ["# What gemmi and iotbx.cif read back from the CIF files of the refined jobs (scripts/check_cif_outputs.py):",
               "# cell <block> a b c alpha beta gamma multip Z | site <block> label type x y z occ U | "
               "profile <block> points refl"]
    out = ["# What cctbx read back from the other outputs of the refined jobs (scripts/check_cif_outputs.py):",
           "# fcalc <job> <phase> h k l F^2 (cctbx from the structure CIF) | adp <job> <block> label type U",
           "# ins <job> <file> label type x y z occ U(iso) or U11 U22 U33 U12 U13 U23 | ins_cell <job> <file> cell order",
           "# hklf <job> <file> rows | seq <job> number name value deviation | map <job> <file> nx ny nz mean sd"]
    with tempfile.TemporaryDirectory() as tmp:
        for job, pcr, dat, flags, checks in JOBS:
            work = os.path.join(tmp, job)
            os.mkdir(work)
            lines = open(pcr).read().splitlines()
            if flags:
                lines = set_output_flags(lines, flags)
            with open(os.path.join(work, job + ".pcr"), "w") as f:
                f.write("\n".join(lines) + "\n")
            shutil.copy(dat, os.path.join(work, job + ".dat"))
            for extra in EXTRA.get(job, []):
                shutil.copy(extra, work)
            r = subprocess.run([tessicon, job, job], cwd=work, stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                               stdin=subprocess.DEVNULL, text=True)
            if r.returncode != 0:
                fail(f"tessicon {job}: exit {r.returncode}\n{r.stdout}")
            model = model_from_pcr(os.path.join(work, job + ".pcr")) if checks & {"cif", "shelx"} else None
            if "cif" in checks:
                cif_out.append(f"job {job}")
                check_template(os.path.join(work, job + ".cif"), model, cif_out)
                check_profile(os.path.join(work, job + "_prof.cif"), cif_out)
            if "fcalc" in checks:
                check_fcalc(job, os.path.join(work, job + ".cif"), os.path.join(work, job + "_prof.cif"), out)
            if "shelx" in checks:
                check_shelx(job, work, model, out)
            if "seq" in checks:
                check_seq(job, os.path.join(work, job + ".seq"), out)
            if "maps" in checks:
                check_maps(job, work, out)
            if "adp" in checks:
                check_adp(job, os.path.join(work, job + ".cif"), os.path.join(work, job + ".pcr"), out)
    with open(os.path.join(DATA, "cif_readback.txt"), "w") as f:
        f.write("\n".join(cif_out) + "\n")
    with open(os.path.join(DATA, "outputs_readback.txt"), "w") as f:
        f.write("\n".join(out) + "\n")
    print("check_cif_outputs: every output reads back in gemmi, PyCifRW and cctbx as the model")


if __name__ == "__main__":
    main()
