#!/usr/bin/python3
"""Reads a binary map file of the Fourier-map program with scipy.io.FortranFile
(Debian's python3-scipy, system /usr/bin/python3) and prints the length of
every record, the header values and the statistics of the grid, as an outside
check that the framing is that of a Fortran sequential unformatted file.

  scripts/check_fourier_bin.py run.bin
"""
import sys

import numpy as np
from scipy.io import FortranFile


def main(path):
    f = FortranFile(path, "r")
    recs = []
    while True:
        try:
            recs.append(f.read_record(np.uint8))
        except Exception:
            break
    f.close()
    print("records:", len(recs))
    print("lengths of records 1-10:", [len(r) for r in recs[:10]])
    nx, ny, nz = np.frombuffer(recs[8][:12].tobytes(), "<i4")
    print("grid:", nx, ny, nz)
    lines = recs[10:10 + nx * ny]
    assert all(len(r) == 4 * nz for r in lines)
    rho = np.empty((nx, ny, nz), dtype=np.float32)
    for n, r in enumerate(lines):
        rho[n // ny, n % ny, :] = np.frombuffer(r.tobytes(), "<f4")
    print("rho max %.3f min %.3f mean %.3f sigma %.3f" % (rho.max(), rho.min(), rho.mean(), rho.std()))
    print("after the grid:", [len(r) for r in recs[10 + nx * ny:]])
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1]))
