"""The constant-wavelength job of the cycle benchmark (bench/bench_tof_cycle.cpp)
of the same size as its time-of-flight job (tests/data/engine/tof_cycle_job):
anglesite, PbSO4, on a neutron pattern of 1.27 A from 20.00 to 119.98 degrees
in 5,000 steps of 0.02 (d from 3.66 to 0.73 A), so that the reflections
generated span the range the time-of-flight job generates (S = 1/d from 0.27
to 1.43 1/A against 0.28 to 1.43; 535 reflections against 536): the same
points, reflections and 27 refined parameters. The instrument is that of the
neutron PbSO4 job of tests/data/engine/pbso4_job (U, V, W, the window of 10
full widths, no asymmetry, the pseudo-Voigt (TCH) profile), and so are the
structure, the refined parameters and the displaced start.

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

# The neutron PbSO4 pattern at 1.27 A in 5,000 points of 0.02 degrees from
# 20 degrees (d = 3.66 A): its last point, 119.98 degrees, is d = 0.73 A,
# and the windows at the ends take the reflections generated to S = 1.433.
LAMBDA = 1.27
THMIN, STEP, NPTS = 20.0, 0.02, 5000
SEED = 20270102
pbso4.KINDS["cw"] = dict(pbso4.KINDS["neutron"], lam=(LAMBDA, LAMBDA, 0.0),
                         rng=(THMIN, STEP, round(THMIN + STEP * (NPTS - 1), 2)),
                         comment="simulated neutron pattern (1.27 A), d from 0.73 to 3.66 A", seed=SEED)


def main():
    engine = os.path.abspath(sys.argv[1])
    os.makedirs(OUT, exist_ok=True)
    ycal = pbso4.simulate(engine, "cw")
    assert len(ycal) == NPTS, len(ycal)
    rng = random.Random(SEED)
    counts = [float(max(0, round(y + y ** 0.5 * rng.gauss(0.0, 1.0)))) for y in ycal]
    pbso4.xy(os.path.join(OUT, "pbso4_cw.dat"), "cw",
             ["PbSO4 (anglesite), simulated neutron pattern (1.27 A), d from 0.73 to 3.66 A",
              "columns: 2theta (degrees), counts, sigma = sqrt(counts)",
              f"made by scripts/gen_cw_cycle_job.py (the engine's own pattern, seed {SEED})"], counts)
    with open(os.path.join(OUT, "pbso4_cw.pcr"), "w") as fh:
        fh.write(pbso4.pcr("cw", 10, start=True))


if __name__ == "__main__":
    main()
