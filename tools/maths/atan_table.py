#!/usr/bin/env python3
# tools/maths/atan_table.py -- prints the arc tangent table of src/numbers.h: atan(k / 64) for
# k = 0..64 as a pair of doubles each (the nearest double, then the nearest double to what is
# left), worked in 60 decimal digits with Python's own decimal arithmetic. Run it again only to
# check the table; its output is pasted into the header as it is.
from decimal import Decimal, getcontext
from fractions import Fraction

getcontext().prec = 60


def atan(x):
    # Halve the angle until the argument is below 0.1 (atan x = 2 atan(x / (1 + sqrt(1 + x^2)))),
    # then the series.
    doublings = 0
    while x > Decimal("0.1"):
        x = x / (1 + (1 + x * x).sqrt())
        doublings += 1
    term, total, n, x2 = x, Decimal(0), 1, x * x
    while abs(term) > Decimal(10) ** -58:
        total += term / n
        term = -term * x2
        n += 2
    return total * (2 ** doublings)


def nearest_double(value):
    # Decimal -> Fraction is exact; Fraction -> float rounds to nearest even, as a literal does.
    return float(Fraction(value))


for k in range(65):
    exact = atan(Decimal(k) / 64)
    hi = nearest_double(exact)
    lo = nearest_double(exact - Decimal(hi))  # Decimal(float) is exact
    print(f"    {{{hi.hex()}, {lo.hex()}}},  // atan({k}/64)")
