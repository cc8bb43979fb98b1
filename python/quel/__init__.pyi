import os
from typing import Any, Iterable, Mapping, Optional, Sequence, Union

import pandas

Number = float
Series = Sequence[Optional[float]]
Path = Union[str, os.PathLike]

class Result(dict):
    """A run's JSON object as a dict, with its summary row in summary_row."""
    summary_row: dict

def fit(y: Series, x: Optional[Sequence[float]] = ..., *, pattern: str = ...,
        fixed: Optional[Mapping[str, Number]] = ..., initial: Optional[Mapping[str, Number]] = ...,
        search: bool = ..., time_limit: Optional[float] = ..., name: str = ...) -> Result: ...

def fit_file(path: Path, *, pattern: str = ..., fixed: Optional[Mapping[str, Number]] = ...,
             initial: Optional[Mapping[str, Number]] = ..., search: bool = ...,
             time_limit: Optional[float] = ..., x: Optional[Union[str, int]] = ...,
             y: Optional[Union[str, int, Sequence[Union[str, int]]]] = ..., decimal_comma: bool = ...,
             out_dir: Optional[Path] = ...) -> Result: ...

def fit_table(path: Path, *, pattern: str = ..., fixed: Optional[Mapping[str, Number]] = ...,
              initial: Optional[Mapping[str, Number]] = ..., search: bool = ...,
              time_limit: Optional[float] = ..., x: Optional[Union[str, int]] = ...,
              y: Optional[Union[str, int, Sequence[Union[str, int]]]] = ...,
              decimal_comma: bool = ...) -> list[Result]: ...

def fit_many(items: Iterable[Union[Path, Series, Mapping[str, Any]]], jobs: Optional[int] = ...,
             **options: Any) -> list[Result]: ...

def summary_frame(results: Iterable[Result]) -> pandas.DataFrame: ...
