#!/usr/bin/env python3
"""Writes synthetic measurement files for the batch and pattern measurements.

    bench/make_series.py KIND COUNT OUTDIR [--seed S]

KIND is one of
  rise    rising to a plateau: a + b*j + h*(1 - exp(-j/tau)) + noise (wear with
          run-in, saturating drift); the model fits it with Hole
  fall    falling to a plateau: p + h*exp(-j/tau) + noise; the model fits it
          with Line
  mixed   realistic drawer contents: rising, falling, nearly straight and flat
          series, 20 to 300 points, some with a missing point ("NA")
Files are named KIND_NNN.txt; the same seed gives the same files.
"""
import argparse
import math
import os
import random


def rise(rng, n):
    a, h, tau = rng.uniform(5, 50), rng.uniform(10, 60), rng.uniform(0.08, 0.3) * n
    b = rng.uniform(0, 0.02) * h / n
    return [a + b * j + h * (1 - math.exp(-j / tau)) for j in range(1, n + 1)], h


def fall(rng, n):
    p, h, tau = rng.uniform(5, 50), rng.uniform(10, 60), rng.uniform(0.08, 0.3) * n
    return [p + h * math.exp(-j / tau) for j in range(1, n + 1)], h


def straight(rng, n):
    a, b = rng.uniform(5, 50), rng.uniform(-0.2, 0.2)
    return [a + b * j for j in range(1, n + 1)], max(1.0, abs(b) * n)


def flat(rng, n):
    return [rng.uniform(20, 80)] * n, 10.0


def series(kind, rng):
    n = rng.randint(20, 300)
    if kind == "mixed":
        kind = rng.choice(["rise", "fall", "fall", "straight", "flat"])
    curve, scale = {"rise": rise, "fall": fall, "straight": straight, "flat": flat}[kind](rng, n)
    noise = scale * rng.uniform(0.002, 0.02)
    values = [v + rng.gauss(0, noise) for v in curve]
    # Every value must stay positive: the loader takes a negative value as missing.
    low = min(values)
    if low <= 1:
        values = [v - low + 1 for v in values]
    return values


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("kind", choices=["rise", "fall", "mixed"])
    parser.add_argument("count", type=int)
    parser.add_argument("outdir")
    parser.add_argument("--seed", type=int, default=1)
    args = parser.parse_args()
    rng = random.Random(f"{args.kind}-{args.seed}")
    os.makedirs(args.outdir, exist_ok=True)
    for i in range(1, args.count + 1):
        values = series(args.kind, rng)
        missing = rng.randrange(len(values)) if args.kind == "mixed" and rng.random() < 0.2 else -1
        with open(os.path.join(args.outdir, f"{args.kind}_{i:03d}.txt"), "w") as out:
            out.write(f"{args.kind}_{i:03d}\t{len(values)}\n")
            for j, v in enumerate(values, start=1):
                out.write(f"{j}\t{'NA' if j - 1 == missing else f'{v:.4f}'}\n")


if __name__ == "__main__":
    main()
