#!/usr/bin/python3
"""Writes one simulated powder pattern, fitted by two phases, in every
profile-file layout the older plotter reads (the engine's block, column and
IGOR layouts, JANA2000, RIETAN2000, DEBVIN, the CIF powder profile and the
single-peak fit's zlf file), a single-crystal profile file, and the values
each must give (expected.txt). The plotter's tests read every file and
compare the store with expected.txt.

Run: /usr/bin/python3 scripts/gen_tqr_profile_fixtures.py
"""
import math
import os

OUT = os.path.join(os.path.dirname(__file__), "..", "tests", "data", "plotter", "profiles")
LAMBDA = 1.5406
N = 200
X0, STEP = 10.0, 0.1
EXCLUDED = [(10.1, 10.2), (10.4, 10.4)]  # runs of zero observed counts


def xs():
    return [round(X0 + STEP * i, 4) for i in range(N)]


def pattern():
    """Observed, calculated and background values (two decimals)."""
    obs, calc, bg = [], [], []
    for i, x in enumerate(xs()):
        b = 100.0 + 0.5 * i
        c = b + sum(h * math.exp(-((x - p) / 0.15) ** 2) for p, h in ((14.2, 800.0), (21.7, 500.0), (26.35, 300.0)))
        o = c + 5.0 * math.sin(0.7 * i)
        if any(lo - 1e-6 <= x <= hi + 1e-6 for lo, hi in EXCLUDED):
            o = 0.0
        obs.append(round(o, 2))
        calc.append(round(c, 2))
        bg.append(round(b, 2))
    return obs, calc, bg


# Reflections: phase, h k l, position (2theta, three decimals).
REFLECTIONS = [(1, (1, 0, 0), 14.2), (1, (1, 1, 0), 20.125), (1, (1, 1, 1), 24.731),
               (2, (0, 0, 2), 21.7), (2, (1, 0, 2), 26.35), (2, (2, 0, 0), 28.94)]


def d_of(two_theta):
    return LAMBDA / (2.0 * math.sin(math.radians(two_theta / 2.0)))


def label(h, k, l):
    return "(%3d%3d%3d)" % (h, k, l)


def write(name, lines):
    with open(os.path.join(OUT, name), "w", newline="\n") as f:
        for l in lines:
            f.write(l + "\n")


def f_field(v, w, d):
    return ("%" + str(w) + "." + str(d) + "f") % v


def block_layout(obs, calc):
    l = ["Simulated two-phase pattern", "3111   1.0000   0.0000"]
    x = xs()
    l.append(f_field(x[-1], 8, 3) + f_field(x[0], 8, 3) + f_field(STEP, 8, 5) + "%8d" % 8)
    l.append("%3d%7d" % (2, N) + "".join(f_field(v, 10, 5) for v in (LAMBDA, LAMBDA, 0.0, 0.0, 0.0)))
    l.append("%5d%5d%5d%5d" % (3, 3, 0, 0))
    for vals in (obs, calc):
        for i in range(0, N, 8):
            l.append("".join(f_field(v, 7, 2) + " " for v in vals[i:i + 8]))
    codes = []
    for p, (h, k, ll), _ in REFLECTIONS:
        codes.append(p * (1 << 27) + (1 << 24) + (h + 128) * 65536 + (k + 128) * 256 + (ll + 128))
    for i in range(0, len(codes), 8):
        l.append("".join("%10d" % c for c in codes[i:i + 8]))
    pos = [r[2] for r in REFLECTIONS]
    for i in range(0, len(pos), 10):
        l.append("".join(f_field(v, 8, 3) for v in pos[i:i + 10]))
    l.append("%8d" % len(EXCLUDED))
    for lo, hi in EXCLUDED:
        l.append(f_field(lo, 8, 2) + f_field(hi, 8, 2))
    write("sim_block.prf", l)


def column_layout(obs, calc, bg, combined):
    l = ["Simulated two-phase pattern",
         "%3d%7d" % (2, N) + "".join(f_field(v, 12, 5) for v in (LAMBDA, LAMBDA, 0.0, 0.0, 0.0)) + "%5d" % 0,
         "3 3 0 0 %d" % len(EXCLUDED)]
    for lo, hi in EXCLUDED:
        l.append(f_field(lo, 14, 5) + f_field(hi, 14, 5))
    # The engine's heading: 46 characters, 52 with the Bragg column.
    heading = " 2Theta\tYobs\tYcal\tYobs-Ycal\tBackg" + ("\tBragg" if combined else "") + "\tPosr\t(hkl)\tK"
    assert len(heading) == (52 if combined else 46)
    l.append(heading)
    x = xs()
    heights = {1: -50.0, 2: -80.0}
    refl = []
    for p, (h, k, ll), pos in REFLECTIONS:
        refl.append(f_field(pos, 12, 4) + "\t" + f_field(heights[p], 8, 2) + "\t(" + "%3d%3d%3d" % (h, k, ll) +
                    ")\t" + "%3d" % 0)
    for i in range(N):
        row = "\t".join([f_field(x[i], 12, 4), f_field(obs[i], 8, 2), f_field(calc[i], 8, 2),
                         f_field(obs[i] - calc[i], 8, 2), f_field(bg[i], 8, 2)])
        if combined and i < len(refl):
            row += "\t" + refl[i]
        l.append(row)
    if not combined:
        for p, (h, k, ll), pos in REFLECTIONS:
            l.append(f_field(pos, 12, 4) + ("\t" + " " * 8) * 4 + "\t" + f_field(heights[p], 8, 2) + "\t(" +
                     "%3d%3d%3d" % (h, k, ll) + ")\t" + "%3d" % 0)
    write("sim_columns_%s.prf" % ("combined" if combined else "blocks"), l)


def igor(obs, calc):
    l = ["IGOR", "WAVES     TwoTheta,       Iobs,   Icalc,  Diff", "BEGIN"]
    for x, o, c in zip(xs(), obs, calc):
        l.append("%.4f %.2f %.2f %.2f" % (x, o, c, o - c))
    l.append("END")
    for p in (1, 2):
        l += ["WAVES     Phase%d, tik%d" % (p, p), "BEGIN"]
        l += ["%.3f %.2f" % (pos, -50.0 * p) for q, _, pos in REFLECTIONS if q == p]
        l.append("END")
    for k, (lo, hi) in enumerate(EXCLUDED, 1):
        l += ["WAVES Excrg%d, excl%d" % (k, k), "BEGIN", "%.2f -60" % lo, "%.2f -60" % hi, "END"]
    l.append("X Display Iobs vs TwoTheta")
    write("sim_igor.prf", l)


def rietan(obs, calc, bg):
    l = ["WAVES/O twoth, yobs, ycal, delta, bg", "BEGIN"]
    for i, (x, o, c, b) in enumerate(zip(xs(), obs, calc, bg)):
        if i in (50, 120):
            l.append("NaN NaN NaN NaN NaN")
        l.append("%.4f %.2f %.2f %.2f %.2f" % (x, o, c, o - c, b))
    l.append("END")
    for p in (1, 2):
        l += ["WAVES/O xphase_%d, yphase_%d, zphase_%d" % (p, p, p), "BEGIN"]
        l += ["%.3f %.2f 0.0" % (pos, -50.0 * p) for q, _, pos in REFLECTIONS if q == p]
        l.append("END")
        l += ["WAVES/B/O h_%d, k_%d, l_%d" % (p, p, p), "BEGIN"]
        l += ["%3d%4d%4d" % hkl for q, hkl, _ in REFLECTIONS if q == p]
        l.append("END")
    for k, (lo, hi) in enumerate(EXCLUDED, 1):
        l += ["WAVES Excrg%d, excl%d" % (k, k), "BEGIN", "%.2f -60" % hi, "%.2f -60" % lo, "END"]
    l.append("X Display yobs vs twoth")
    write("sim_rietan.pat", l)


def jana(obs, calc):
    l = ["   2   0"]
    for p, (h, k, ll), pos in REFLECTIONS:
        l.append("%4d%4d%4d%5.1f%4d%10.4f%10.1f%15.1f" % (h, k, ll, 1.0, p, pos, 0.1, 123.4))
    l.append(" 999")
    for x, o, c in zip(xs(), obs, calc):
        l.append("%10.4f%15.6f%15.6f" % (x, o, c))
    l.append("  999.0000")
    write("sim_jana.prf", l)


def debvin(obs, calc, bg):
    write("sim_debvin.gra", ["%.4f %.2f %.2f %.2f" % t for t in zip(xs(), obs, calc, bg)])


def cif(obs, calc, bg):
    l = ["data_sim", "", "_pd_block_id  sim_pattern  second_word", "",
         "_diffrn_radiation_wavelength        %10.4f" % LAMBDA, "", "loop_", "_pd_proc_point_id",
         "_pd_proc_2theta_corrected", "_pd_proc_intensity_total", "_pd_calc_intensity_total",
         "_pd_proc_intensity_bkg_calc", ""]
    for i, (x, o, c, b) in enumerate(zip(xs(), obs, calc, bg), 1):
        su = max(1, int(round(math.sqrt(abs(o)) * 100)))
        l.append("%6d   %8.4f         %.2f(%d) %18.4f%18.4f" % (i, x, o, su, c, b))
    l += ["_pd_proc_number_of_points%7d" % N, "", "loop_"]
    for name in ("_refln_index_h", "_refln_index_k", "_refln_index_l", "_refln_mult", "_pd_refln_phase_id",
                 "_refln_observed_status", "_refln_F_squared_meas", "_refln_F_squared_calc", "_refln_phase_calc",
                 "_refln_d_spacing"):
        l.append("      " + name)
    for p, (h, k, ll), pos in REFLECTIONS:
        l.append("%4d%4d%4d%3d%3d  o  %14.4f%14.4f%8.2f%10.5f" % (h, k, ll, 6, p, 10.0, 11.0, 0.0, d_of(pos)))
    l.append("   0   0   0  1  1  o          0.0000        0.0000    0.00   0.00000")
    l.append("")
    write("sim_cif_profile.cif", l)


def zlf(obs, calc, bg, peaks):
    x = xs()
    l = [" => TITLE: Simulated two-phase pattern", " => Data file name: sim.dat", " => Instrm        :   10",
         " => Lambda(1&2)   :  1.54060  1.54430", " => Numb.of.points: %9d" % N,
         " => Numb.of.peaks : %9d" % len(peaks),
         "    2Theta     Yobs     Ycalc  Yobs-Ycal    Backg    Bragg     Posr  Intensity   FWHM    Eta"]
    for i in range(N):
        row = "%10.4f%10.2f%10.2f%10.2f%10.2f" % (x[i], obs[i], calc[i], obs[i] - calc[i], bg[i])
        if i < len(peaks):
            pos, inten, fw, eta = peaks[i]
            row += "%10.4f%10.2f %10.2f%8.4f%8.4f" % (pos, -40.0, inten, fw, eta)
        l.append(row)
    write("sim_zlf_m%d.zlf" % len(peaks), l)


# Single-crystal rows: sin(theta)/lambda, F2obs, F2calc, two more, h k l.
XTAL = [(0.31234, 310.5, 300.25, 1.5, 0.0, (1, 1, 0)), (0.11111, 111.0, 112.5, 1.0, 0.0, (1, 0, 0)),
        (0.52500, 52.25, 50.0, 0.5, 0.0, (2, 1, 1)), (0.20000, 200.75, 201.0, 1.25, 0.0, (1, 1, 1))]


def xtal():
    l = ["Simulated single crystal", " Sinthet/lamb    F2obs       F2calc"]
    for s, fo, fc, a, b, hkl in XTAL:
        l.append("%12.5f%12.2f%12.2f%12.2f%12.2f%4d%4d%4d" % ((s, fo, fc, a, b) + hkl))
    write("sim_xtal.prf", l)


PEAKS = [(14.2, 800.0, 0.2150, 0.5), (21.7, 500.0, 0.2250, 0.4), (26.35, 300.0, 0.2375, 0.3)]


def main():
    os.makedirs(OUT, exist_ok=True)
    obs, calc, bg = pattern()
    block_layout(obs, calc)
    column_layout(obs, calc, bg, False)
    column_layout(obs, calc, bg, True)
    igor(obs, calc)
    rietan(obs, calc, bg)
    jana(obs, calc)
    debvin(obs, calc, bg)
    cif(obs, calc, bg)
    zlf(obs, calc, bg, PEAKS)
    zlf(obs, calc, bg, [])
    xtal()
    e = ["# points: x yobs ycalc background"]
    e += ["P %.4f %.2f %.2f %.2f" % t for t in zip(xs(), obs, calc, bg)]
    e.append("# reflections: 2theta phase label d")
    e += ["R %.3f %d %s %.5f" % (pos, p, label(*hkl).replace(" ", "_"), d_of(pos)) for p, hkl, pos in REFLECTIONS]
    e.append("# excluded regions")
    e += ["E %.2f %.2f" % r for r in EXCLUDED]
    e.append("# fitted peaks: position intensity fwhm eta")
    e += ["F %.4f %.2f %.4f %.4f" % p for p in PEAKS]
    e.append("# single crystal rows in increasing sin(theta)/lambda: s F2obs F2calc label")
    for s, fo, fc, a, b, hkl in sorted(XTAL):
        e.append("S %.5f %.2f %.2f %s" % (s, fo, fc, label(*hkl).replace(" ", "_")))
    e.append("# single crystal rows in file order")
    for s, fo, fc, a, b, hkl in XTAL:
        e.append("U %.5f %.2f %.2f %s" % (s, fo, fc, label(*hkl).replace(" ", "_")))
    write("expected.txt", e)


if __name__ == "__main__":
    main()
