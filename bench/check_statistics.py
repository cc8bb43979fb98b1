#!/usr/bin/python3
"""Independent figures for the fit statistics and the least-squares fit.

Recomputes, with NumPy and SciPy only and none of the fitter's code, what
fitter/analysis/FitStatistics.cpp computes: the line's and the model's standard
errors, the derived quantities' errors and the F test; and the local
least-squares point from the search's best point, which the global fit of
fitter/analysis/LeastSquares.cpp must never lie above. The model's Jacobian
here comes from complex-step derivatives of the model formula, not from the
closed form the fitter uses; the line's errors come from the textbook closed form; the local point from SciPy's least_squares
(MINPACK's lmder through another wrapper, started from the same point).

tests/fitter/analysis/FitStatisticsTest.cpp and tests/fitter/analysis/LeastSquaresTest.cpp hold the
figures this script prints; a case added there starts here.

Run, from the top of the repository (the Debian interpreter, which has the
packages; `apt-get install -y python3-numpy python3-scipy` if it lacks them):

    /usr/bin/python3 bench/check_statistics.py            # every case
    /usr/bin/python3 bench/check_statistics.py --series long_decay > long_decay.txt

The second form writes a generated series as a measurement file, for running the
fitter on it. The engine's points below come from such runs: the engine started
as a Start run with the default boxes starts it, its best point printed to 17
digits (batch mode shows 12 decimals, and none when the line wins).
"""

import math
import pathlib
import sys

import numpy as np
from scipy import linalg, optimize, stats

ROOT = pathlib.Path(__file__).resolve().parent.parent


# --- Generated series --------------------------------------------------------
# The noise is exact in double arithmetic, so the C++ tests rebuild the same
# values bit for bit: a 32-bit linear congruential generator, and the sum of
# twelve of its uniforms minus 6 as an approximately normal deviate.

class Noise:
    def __init__(self, seed):
        self.state = seed

    def uniform(self):
        self.state = (1664525 * self.state + 1013904223) % 2**32
        return self.state / 2**32

    def normal(self):
        total = 0.0
        for _ in range(12):
            total += self.uniform()
        return total - 6.0


def generated(name):
    """(n, values) of a generated series; the formulas match the tests' SeriesOf."""
    noise = {"long_decay": Noise(11), "drift_rise": Noise(12), "tiny_decay": Noise(13),
             "parabola": Noise(14), "bend": Noise(15)}[name]
    if name == "long_decay":      # 200 points falling to a plateau
        return 200, [5.0 + 40.0 * math.exp(-j / 35.0) + 0.4 * noise.normal() for j in range(1, 201)]
    if name == "drift_rise":      # rising to a drifting plateau; fitted with Hole
        return 60, [100.0 - 70.0 * math.exp(-j / 12.0) + 0.05 * j + 0.8 * noise.normal()
                    for j in range(1, 61)]
    if name == "tiny_decay":      # values of order 1e-5: the engine's steps are coarse here
        return 40, [1e-5 * (2.0 + 3.0 * math.exp(-j / 8.0)) + 2e-8 * noise.normal()
                    for j in range(1, 41)]
    if name == "parabola":        # a rising parabola: a small c and a rising exponential
        return 80, [1.0 + 0.01 * j + 2.8e-5 * j * j + 0.002 * noise.normal() for j in range(1, 81)]
    if name == "bend":            # a falling parabola: the engine runs c up to its limit
        return 60, [100.0 - 0.5 * j - 0.003 * j * j + 0.05 * noise.normal() for j in range(1, 61)]
    raise KeyError(name)


def example(name):
    """(n, values) of an example file; None where a point is missing."""
    lines = (ROOT / "examples" / name).read_text().splitlines()
    n = int(lines[0].split("\t")[1])
    values = [None] * n
    for line in lines[1:]:
        fields = line.split("\t")
        try:
            value = float(fields[1])
        except (IndexError, ValueError):
            continue
        if value >= 0:
            values[int(fields[0]) - 1] = value
    return n, values


# --- The cases ----------------------------------------------------------------
# (series, pattern sign, the engine's best point in the fitted sign, fixed a..d,
#  engine return code)

CASES = [
    ("decay.txt", 1, (41.738874209825376, 0.019680434021294296, 30.278285289874557,
                      -4.9130624375985281), "", 1),
    ("decay.txt", 1, (41.867190692529562, 0.0, 29.862513797127729, -4.982074000144129), "b", 1),
    ("rise.txt", -1, (-19.373565986976246, -0.20777422453824859, 54.067559184560444,
                      -6.842542377830954), "", 1),
    ("straight.txt", 1, (4.9441254069189426, 0.78386452084259894, 0.0022318557793253248,
                         0.00062589451112603689), "", 1),
    ("long_decay", 1, (44.6593970311296, 0.004345418767719926, 40.396973433186183,
                       -1.1105666446457865), "", 1),
    ("drift_rise", -1, (-29.483056098848209, -0.066818951144676564, 69.417641133044029,
                        -5.9546650108706638), "", 1),
    ("tiny_decay", 1, (4.6916715854453944e-05, 1.6760759378422432e-07, 3.4030236039659624e-05,
                       -2.9211116104974267e-06), "", 1),
    ("parabola", 1, (0.99860499459567464, -0.0017411452846887287, 2.9710001620966913,
                     0.011893439799494919), "", 1),
    ("bend", 1, (101.92016055842637, -0.62397815219264108, 195.24835772626443,
                 -0.060480161141203012), "", 8),
]


def model(x, p):
    a, b, c, d = p
    return a + b * x + c * (np.exp(d / c * x) - 1)


def complex_step_jacobian(f, p, h=1e-30):
    """df/dp by the complex step: exact to rounding, no difference quotient."""
    columns = []
    for i in range(len(p)):
        q = np.array(p, dtype=complex)
        q[i] += 1j * h
        columns.append(np.imag(f(q)) / h)
    return np.array(columns).T


def line_figures(x, v):
    m = len(x)
    S, Sx, Sy = m, x.sum(), v.sum()
    Sxx, Sxy = (x * x).sum(), (x * v).sum()
    B = (S * Sxy - Sx * Sy) / (S * Sxx - Sx * Sx)
    A = (Sy - B * Sx) / S
    rss = ((v - A - B * x) ** 2).sum()
    s2 = rss / (m - 2)
    centred = ((x - x.mean()) ** 2).sum()
    return {"A": A, "B": B, "rss": rss,
            "se_A": math.sqrt(s2 * (1 / m + x.mean() ** 2 / centred)),
            "se_B": math.sqrt(s2 / centred)}


def model_figures(x, v, u, free):
    """Errors at the user's-sign point u over the free parameters (indices)."""
    residuals = v - model(x, u)
    rss = float((residuals ** 2).sum())
    dof = len(x) - len(free)
    J = complex_step_jacobian(lambda p: model(x, p), u)[:, free]
    # (J^T J)^-1 = R^-1 R^-T from LAPACK's QR of J, never forming J^T J, whose
    # condition number is the square of J's.
    R_inverse = linalg.solve_triangular(linalg.qr(J, mode="r")[0][:len(free)], np.eye(len(free)))
    covariance = rss / dof * (R_inverse @ R_inverse.T)
    full = np.zeros((4, 4))
    for r, i in enumerate(free):
        for s, k in enumerate(free):
            full[i, k] = covariance[r, s]
    figures = {"rss": rss, "dof": dof}
    for r, i in enumerate(free):
        figures["se_" + "abcd"[i]] = math.sqrt(covariance[r, r])

    def delta(g):
        gradient = complex_step_jacobian(lambda p: np.array([g(p)]), u)[0]
        return math.sqrt(gradient @ full @ gradient)

    a, b, c, d = u
    figures["rate"], figures["se_rate"] = d / c, delta(lambda p: p[3] / p[2])
    figures["se_initial_slope"] = delta(lambda p: p[1] + p[3])
    if d / c < 0:
        figures["time_constant"], figures["se_time_constant"] = -c / d, delta(lambda p: -p[2] / p[3])
        figures["se_asymptote_intercept"] = delta(lambda p: p[0] - p[2])
    figures["t975"] = stats.t.ppf(0.975, dof)
    return figures


def local_optimum(x, v, u, free):
    """The least-squares point from u over the free parameters: SciPy's MINPACK
    lmder, tolerances at their floor."""
    def residuals(q):
        p = np.array(u, dtype=float)
        p[free] = q
        return model(x, p) - v
    fit = optimize.least_squares(residuals, np.array(u)[free], method="lm",
                                 xtol=1e-15, ftol=1e-15, gtol=1e-15)
    p = np.array(u, dtype=float)
    p[free] = fit.x
    return p, float((fit.fun ** 2).sum())


def figure_lines(name, figures):
    return ["  %-24s %.15g" % (key, value) for key, value in figures.items()]


def check(case):
    name, sign, point, fixed, code = case
    n, values = example(name) if name.endswith(".txt") else generated(name)
    x = np.array([j + 1 for j in range(n) if values[j] is not None], dtype=float)
    v = np.array([values[j] for j in range(n) if values[j] is not None], dtype=float)
    print("%s (sign %+d, code %d%s)" % (name, sign, code, ", fixed " + fixed if fixed else ""))
    for line in figure_lines("line", line_figures(x, v)):
        print("  line" + line)
    if point is None:
        print("  model: no engine point recorded yet")
        return
    u = tuple(sign * p for p in point)
    free = [i for i in range(4) if "abcd"[i] not in fixed]
    if code == 8:  # c and d are not identified at the c limit: a and b only
        print("  (at the c limit the tests compare a and b)")
    for line in figure_lines("model", model_figures(x, v, u, free)):
        print("  model" + line)
    p, rss = local_optimum(x, v, u, free)
    print("  local least-squares     " + " ".join("%.12g" % q for q in p) + "   rss %.12g" % rss)


def f_test_case():
    """The constructed F test of the tests: rss 10 (line) and 4 (model), 20 points, q = 2."""
    F = ((10.0 - 4.0) / 2) / (4.0 / 16)
    print("F test: F = %.10g, p = %.10g" % (F, stats.f.sf(F, 2, 16)))


def main(argv):
    if len(argv) == 3 and argv[1] == "--series":
        n, values = generated(argv[2])
        print("%s\t%d" % (argv[2], n))
        for j, value in enumerate(values, 1):
            print("%d\t%.17g" % (j, value))
        return 0
    np.set_printoptions(precision=12)
    for case in CASES:
        check(case)
    f_test_case()
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
