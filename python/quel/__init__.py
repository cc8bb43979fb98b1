"""Fit a straight line and the model Y = a + b*x + c*(exp(d/c*x) - 1) from Python.

Every function runs the fitter's own batch mode in process (the same code as
``quelfit --batch``), so each result is exactly the JSON object that
``quelfit --batch --json`` prints for that run, as a dict: ``result`` (the line,
the search's model, the least-squares answer, ...), ``warnings``, ``message``,
``report``, ``boxes``. docs/json.md in the source tree lists every key.

A message that ends a run (a file that cannot be read, too few points, ...)
is in the dict, never an exception; bad arguments raise ValueError or
TypeError naming the argument. Ctrl-C (KeyboardInterrupt) stops a running fit
as the window's Stop does: the result says ``"stopped": True``.
"""

import math
import numbers
import os
import threading

__all__ = ["fit", "fit_file", "fit_table", "fit_many", "summary_frame", "Result"]


class Result(dict):
    """A run's JSON object as a dict, with its summary row in ``summary_row``."""

    def __init__(self, obj, summary_row):
        super().__init__(obj)
        self.summary_row = summary_row


from . import _core  # noqa: E402  (Result must exist before the core makes one)

_PATTERNS = ("auto", "line", "hole")


def _options(pattern="auto", fixed=None, initial=None, search=True, time_limit=None,
             x_column=None, y_columns=None, decimal_comma=False):
    if not isinstance(pattern, str) or pattern not in _PATTERNS:
        raise ValueError("pattern must be 'auto', 'line' or 'hole', not %r" % (pattern,))
    numbers_of = {}
    for name, given in (("fixed", fixed), ("initial", initial)):
        if given is None:
            numbers_of[name] = {}
            continue
        if not isinstance(given, dict):
            raise TypeError("%s must be a dict such as {'a': 0.0}, not %s" % (name, type(given).__name__))
        checked = {}
        for key, value in given.items():
            if key not in ("a", "b", "c", "d"):
                raise ValueError("%s: %r is not one of the parameters a, b, c, d" % (name, key))
            if isinstance(value, bool) or not isinstance(value, numbers.Real):
                raise TypeError("%s[%r] must be a number, not %s" % (name, key, type(value).__name__))
            if not math.isfinite(float(value)):
                raise ValueError("%s[%r] must be a finite number, not %r" % (name, key, value))
            checked[key] = float(value)
        numbers_of[name] = checked
    if len(numbers_of["fixed"]) == 4:
        pass  # the run itself says that all four are fixed, as the window does
    if not isinstance(search, bool):
        raise TypeError("search must be True or False, not %r" % (search,))
    if time_limit is None:
        limit = 0.0
    else:
        if isinstance(time_limit, bool) or not isinstance(time_limit, numbers.Real):
            raise TypeError("time_limit must be a number of seconds, not %s" % type(time_limit).__name__)
        limit = float(time_limit)
        if not (math.isfinite(limit) and limit > 0):
            raise ValueError("time_limit must be a number of seconds above 0, not %r" % (time_limit,))
    if x_column is not None and not isinstance(x_column, (str, int)):
        raise TypeError("x must be a column name or number, not %s" % type(x_column).__name__)
    if isinstance(y_columns, (str, int)):
        y_columns = [y_columns]
    return {"many": False, "main_thread": threading.current_thread() is threading.main_thread(),
            "pattern": pattern, "fixed": numbers_of["fixed"], "initial": numbers_of["initial"],
            "search": search, "time_limit": limit,
            "x_column": None if x_column is None else str(x_column),
            "y_columns": None if y_columns is None else [str(c) for c in y_columns],
            "decimal_comma": bool(decimal_comma)}


def _values(name, values):
    """A 1-D sequence or array as a list of floats; None and NaN are missing."""
    if isinstance(values, (str, bytes)) or not hasattr(values, "__len__"):
        raise TypeError("%s must be a 1-D sequence or array of numbers, not %s" % (name, type(values).__name__))
    shape = getattr(values, "shape", None)
    if shape is not None and len(shape) != 1:
        raise ValueError("%s must be 1-D, not of shape %s" % (name, tuple(shape)))
    result = []
    for i, value in enumerate(values):
        if value is None:
            result.append(math.nan)
            continue
        try:
            result.append(float(value))
        except (TypeError, ValueError):
            raise TypeError("%s[%d] is not a number: %r" % (name, i, value)) from None
    return result


def _path(path):
    if not isinstance(path, (str, os.PathLike)):
        raise TypeError("path must be a str or os.PathLike, not %s" % type(path).__name__)
    return os.fspath(path)


def _jobs(jobs):
    if jobs is None:
        return os.cpu_count() or 1
    if isinstance(jobs, bool) or not isinstance(jobs, int) or not 1 <= jobs <= 1024:
        raise ValueError("jobs must be a whole number from 1 to 1024, not %r" % (jobs,))
    return jobs


def _series_item(y, x=None, name="series"):
    ys = _values("y", y)
    xs = None if x is None else _values("x", x)
    if xs is not None and len(xs) != len(ys):
        raise ValueError("x and y must be of one length, not %d and %d" % (len(xs), len(ys)))
    if xs is not None and not all(math.isfinite(v) for v in xs):
        raise ValueError("x must hold finite numbers only")
    return ("series", str(name), ys, xs)


def fit(y, x=None, *, pattern="auto", fixed=None, initial=None, search=True, time_limit=None,
        name="series"):
    """Fits one series: y (NaN or None for a missing point) at x (default 1, 2, ..., n).

    The least-squares answer works with any x. The search runs where
    the series is one a measurement file could hold (x = 1 ... n in order,
    n <= 500, every value of one sign); elsewhere result["model"] is None with
    the reason, as in batch mode. fixed={"a": 0.0, ...} holds parameters at
    those values; initial={...} gives the search's Initial Numbers.
    """
    options = _options(pattern, fixed, initial, search, time_limit)
    return _core.fit_inputs([_series_item(y, x, name)], options, 1)[0][0]


def fit_file(path, *, pattern="auto", fixed=None, initial=None, search=True, time_limit=None,
             x=None, y=None, decimal_comma=False, out_dir=None):
    """Fits a measurement file, or a table with one series, as quelfit --batch --json would.

    A table (.csv or .tsv, or any file with x, y or decimal_comma given) with
    several y columns needs y naming one; fit_table gives them all. The echo
    and curve files of a measurement file are written only with out_dir.
    """
    items, options = _file_item(path, pattern, fixed, initial, search, time_limit, x, y, decimal_comma, out_dir)
    results = _core.fit_inputs(items, options, 1)[0]
    if len(results) != 1:
        names = [r.get("series") for r in results]
        raise ValueError("the table holds %d series (%s); name one with y=..., or use fit_table"
                         % (len(results), ", ".join(str(n) for n in names)))
    return results[0]


def fit_table(path, *, pattern="auto", fixed=None, initial=None, search=True, time_limit=None,
              x=None, y=None, decimal_comma=False):
    """Fits each y column of a table: one dict per series, in column order."""
    items, options = _file_item(path, pattern, fixed, initial, search, time_limit, x, y, decimal_comma, None, True)
    return _core.fit_inputs(items, options, 1)[0]


def _file_item(path, pattern, fixed, initial, search, time_limit, x, y, decimal_comma, out_dir, table=None):
    options = _options(pattern, fixed, initial, search, time_limit, x, y, decimal_comma)
    path = _path(path)
    if out_dir is not None:
        out_dir = _path(out_dir)
        if not os.path.isdir(out_dir):
            raise ValueError("out_dir %r is not a folder" % (out_dir,))
    is_table = _core.is_table(path, options) if table is None else table
    return [("path", path, is_table, out_dir or "")], options


def fit_many(items, jobs=None, **options):
    """Fits many series or files on native threads: one dict each, in input order.

    Each item is a path (str or os.PathLike; a table must hold one series), a
    1-D sequence or array of y, or a dict {"y": ..., "x": ..., "name": ...}.
    Results equal one-at-a-time fits. options are those of fit and fit_file.
    """
    if isinstance(items, (str, bytes)) or not hasattr(items, "__iter__"):
        raise TypeError("items must be a list of paths or series, not %s" % type(items).__name__)
    unknown = set(options) - {"pattern", "fixed", "initial", "search", "time_limit", "x", "y", "decimal_comma"}
    if unknown:
        raise TypeError("fit_many got an unexpected argument %r" % sorted(unknown)[0])
    x_column, y_columns = options.pop("x", None), options.pop("y", None)
    decimal_comma = options.pop("decimal_comma", False)
    checked = _options(x_column=x_column, y_columns=y_columns, decimal_comma=decimal_comma, **options)
    inputs = []
    for i, item in enumerate(items):
        if isinstance(item, (str, os.PathLike)):
            path = os.fspath(item)
            inputs.append(("path", path, _core.is_table(path, checked), ""))
        elif isinstance(item, dict):
            if "y" not in item:
                raise ValueError("items[%d] needs a 'y'" % i)
            inputs.append(_series_item(item["y"], item.get("x"), item.get("name", "series %d" % (i + 1))))
        else:
            inputs.append(_series_item(item, None, "series %d" % (i + 1)))
    checked["many"] = True
    results = []
    for i, found in enumerate(_core.fit_inputs(inputs, checked, _jobs(jobs))):
        if len(found) != 1:
            raise ValueError("items[%d] is a table holding %d series; name one with y=..." % (i, len(found)))
        results.append(found[0])
    return results


def summary_frame(results):
    """The summary file's rows (quelfit --batch --summary) of these results, as a pandas DataFrame."""
    try:
        import pandas
    except ImportError:
        raise ImportError("summary_frame needs pandas (Debian: apt-get install python3-pandas)") from None
    rows = []
    for i, result in enumerate(results):
        if not isinstance(result, Result):
            raise TypeError("results[%d] is not a result of quel.fit, fit_file or fit_many" % i)
        rows.append(result.summary_row)
    columns = list(rows[0].keys()) if rows else []
    return pandas.DataFrame(rows, columns=columns)
