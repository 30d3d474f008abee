"""The constant-wavelength job of the cycle benchmark (bench/bench_tof_cycle.cpp)
of the same size as its time-of-flight job (tests/data/engine/tof_cycle_job):
anglesite, PbSO4, on a neutron pattern of 1.5 A from 24.00 to 123.98 degrees
in 5,000 steps of 0.02, that is d from 3.61 to 0.85 A, the d range of the
time-of-flight job, so that about as many reflections are generated. The
instrument is that of the neutron PbSO4 job of tests/data/engine/pbso4_job
(U, V, W, the window of 10 full widths, no asymmetry, the pseudo-Voigt (TCH)
profile), and so are the structure, the 27 refined parameters and the
displaced start.

The counts are the engine's own calculated pattern of the true model (a run
without refinement over a flat pattern) with counting noise (normal of
variance the count, rounded):

    python3 scripts/gen_cw_cycle_job.py build/release/bin/tessicon

writes tests/data/engine/cw_cycle_job/pbso4_cw.{pcr,dat}.
"""
import os
import random
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
OUT = os.path.join(HERE, "..", "tests", "data", "engine", "cw_cycle_job")

sys.path.insert(0, HERE)
import gen_engine_pbso4_job as pbso4  # noqa: E402

# The neutron PbSO4 pattern at 1.5 A over the d range 0.85 - 3.6 A:
# 2 asin(1.5 / 7.2) = 24.05 and 2 asin(1.5 / 1.7) = 123.87 degrees, widened
# to whole steps so that the pattern holds 5,000 points.
LAMBDA = 1.5
THMIN, STEP, NPTS = 24.0, 0.02, 5000
SEED = 20270102
pbso4.KINDS["cw"] = dict(pbso4.KINDS["neutron"], lam=(LAMBDA, LAMBDA, 0.0),
                         rng=(THMIN, STEP, round(THMIN + STEP * (NPTS - 1), 2)),
                         comment="simulated neutron pattern (1.5 A), d from 0.85 to 3.6 A", seed=SEED)


def main():
    engine = os.path.abspath(sys.argv[1])
    os.makedirs(OUT, exist_ok=True)
    ycal = pbso4.simulate(engine, "cw")
    assert len(ycal) == NPTS, len(ycal)
    rng = random.Random(SEED)
    counts = [float(max(0, round(y + y ** 0.5 * rng.gauss(0.0, 1.0)))) for y in ycal]
    pbso4.xy(os.path.join(OUT, "pbso4_cw.dat"), "cw",
             ["PbSO4 (anglesite), simulated neutron pattern (1.5 A), d from 0.85 to 3.6 A",
              "columns: 2theta (degrees), counts, sigma = sqrt(counts)",
              f"made by scripts/gen_cw_cycle_job.py (the engine's own pattern, seed {SEED})"], counts)
    with open(os.path.join(OUT, "pbso4_cw.pcr"), "w") as fh:
        fh.write(pbso4.pcr("cw", 10, start=True))


if __name__ == "__main__":
    main()
