import os
from typing import Any, Callable, Dict, Iterator, List, Optional, Sequence, Union

import numpy as np
import numpy.typing as npt

_Path = Union[str, bytes, "os.PathLike[str]", "os.PathLike[bytes]"]
_Reals = npt.NDArray[np.float64]
_Counts = npt.NDArray[np.int64]

COLUMNS: tuple[str, ...]

class Run:
    time: _Reals
    pos: _Reals
    vel: _Reals
    step: _Reals
    mass: _Reals
    state_time: Optional[_Reals]
    state_pos: Optional[_Reals]
    state_vel: Optional[_Reals]
    state_step: Optional[_Reals]
    state_mass: Optional[_Reals]
    blocks: Optional[_Counts]
    steps: Optional[_Counts]
    params: Optional[Dict[str, Any]]
    rh_sampled: Optional[Dict[str, float]]
    def __init__(self, arrays: Dict[str, Any]) -> None: ...
    @property
    def stars(self) -> int: ...
    @property
    def has_state(self) -> bool: ...
    def __len__(self) -> int: ...

class Snapshot:
    time: float
    pos: _Reals
    vel: _Reals
    step: _Reals
    mass: _Reals
    state_time: float
    state_pos: _Reals
    state_vel: _Reals
    state_step: _Reals
    state_mass: _Reals
    blocks: int
    steps: int
    def __init__(self, arrays: Dict[str, Any]) -> None: ...

class Simulation:
    def __init__(
        self,
        radius: float,
        tfinal: float,
        vmax: float,
        seed: int,
        progress: Union[bool, None, Callable[[float, float], None]] = ...,
        *,
        stars: Optional[int] = ...,
        softening: Optional[float] = ...,
        accuracy: Optional[float] = ...,
        interval: Optional[float] = ...,
        smax: Optional[float] = ...,
        virial: Optional[float] = ...,
        threads: Optional[int] = ...,
        steps: Optional[str] = ...,
        startup: Optional[float] = ...,
        scheme: Optional[str] = ...,
        neighbours: Optional[int] = ...,
        model: Optional[str] = ...,
        w0: Optional[float] = ...,
        alpha: Optional[float] = ...,
        dimension: Optional[float] = ...,
        cutoff: Optional[float] = ...,
        masses: Optional[str] = ...,
        mmin: Optional[float] = ...,
        mmax: Optional[float] = ...,
        units: Optional[str] = ...,
        com: Optional[bool] = ...,
        snapshots: Optional[str] = ...,
        rh_sampling: Optional[float] = ...,
        pos: Optional[npt.ArrayLike] = ...,
        vel: Optional[npt.ArrayLike] = ...,
        mass: Optional[npt.ArrayLike] = ...,
    ) -> None: ...
    @classmethod
    def load(
        cls,
        path: _Path,
        threads: Optional[int] = ...,
        progress: Union[bool, None, Callable[[float, float], None]] = ...,
    ) -> "Simulation": ...
    def save(self, path: _Path) -> None: ...
    def advance(self) -> Snapshot: ...
    def integrate(self, t: float) -> Snapshot: ...
    @property
    def snapshot(self) -> Snapshot: ...
    @property
    def time(self) -> float: ...
    @property
    def finished(self) -> bool: ...
    @property
    def interrupted(self) -> bool: ...
    @property
    def params(self) -> Dict[str, Any]: ...
    @property
    def rh_sampled(self) -> Optional[Dict[str, float]]: ...
    @property
    def pos(self) -> _Reals: ...
    @property
    def vel(self) -> _Reals: ...
    @property
    def mass(self) -> _Reals: ...
    @property
    def step(self) -> _Reals: ...

def run(
    radius: float,
    tfinal: float,
    vmax: float,
    seed: int,
    *,
    stars: Optional[int] = ...,
    softening: Optional[float] = ...,
    accuracy: Optional[float] = ...,
    interval: Optional[float] = ...,
    smax: Optional[float] = ...,
    virial: Optional[float] = ...,
    threads: Optional[int] = ...,
    steps: Optional[str] = ...,
    startup: Optional[float] = ...,
    scheme: Optional[str] = ...,
    neighbours: Optional[int] = ...,
    model: Optional[str] = ...,
    w0: Optional[float] = ...,
    alpha: Optional[float] = ...,
    dimension: Optional[float] = ...,
    cutoff: Optional[float] = ...,
    masses: Optional[str] = ...,
    mmin: Optional[float] = ...,
    mmax: Optional[float] = ...,
    units: Optional[str] = ...,
    com: Optional[bool] = ...,
    snapshots: Optional[str] = ...,
    rh_sampling: Optional[float] = ...,
    pos: Optional[npt.ArrayLike] = ...,
    vel: Optional[npt.ArrayLike] = ...,
    mass: Optional[npt.ArrayLike] = ...,
) -> Run: ...
def simulate(
    radius: float,
    tfinal: float,
    vmax: float,
    seed: int,
    *,
    stars: Optional[int] = ...,
    softening: Optional[float] = ...,
    accuracy: Optional[float] = ...,
    interval: Optional[float] = ...,
    smax: Optional[float] = ...,
    virial: Optional[float] = ...,
    threads: Optional[int] = ...,
    steps: Optional[str] = ...,
    startup: Optional[float] = ...,
    scheme: Optional[str] = ...,
    neighbours: Optional[int] = ...,
    model: Optional[str] = ...,
    w0: Optional[float] = ...,
    alpha: Optional[float] = ...,
    dimension: Optional[float] = ...,
    cutoff: Optional[float] = ...,
    masses: Optional[str] = ...,
    mmin: Optional[float] = ...,
    mmax: Optional[float] = ...,
    units: Optional[str] = ...,
    com: Optional[bool] = ...,
    snapshots: Optional[str] = ...,
    rh_sampling: Optional[float] = ...,
    pos: Optional[npt.ArrayLike] = ...,
    vel: Optional[npt.ArrayLike] = ...,
    mass: Optional[npt.ArrayLike] = ...,
) -> Iterator[Snapshot]: ...
def diagnostics(
    run: Run,
    structure: bool = ...,
    lagrange: Optional[Sequence[float]] = ...,
    density_neighbours: int = ...,
    segregation_stars: int = ...,
    segregation_sets: int = ...,
) -> Dict[str, npt.NDArray[Any]]: ...
def ensemble(
    seeds: Sequence[int],
    workers: Optional[int] = ...,
    progress: Union[None, bool, Callable[[int, int], None]] = ...,
    *,
    radius: float,
    tfinal: float,
    vmax: float,
    stars: Optional[int] = ...,
    softening: Optional[float] = ...,
    accuracy: Optional[float] = ...,
    interval: Optional[float] = ...,
    smax: Optional[float] = ...,
    virial: Optional[float] = ...,
    threads: Optional[int] = ...,
    steps: Optional[str] = ...,
    startup: Optional[float] = ...,
    scheme: Optional[str] = ...,
    neighbours: Optional[int] = ...,
    model: Optional[str] = ...,
    w0: Optional[float] = ...,
    alpha: Optional[float] = ...,
    dimension: Optional[float] = ...,
    cutoff: Optional[float] = ...,
    masses: Optional[str] = ...,
    mmin: Optional[float] = ...,
    mmax: Optional[float] = ...,
    units: Optional[str] = ...,
    com: Optional[bool] = ...,
    snapshots: Optional[str] = ...,
) -> Dict[str, npt.NDArray[Any]]: ...
def read_sal(path: _Path, stars: Optional[int] = ...) -> Run: ...
def write_sal(run: Run, path: _Path) -> None: ...
def write_hdf5(run: Run, prefix: _Path, structure: bool = ...) -> List[str]: ...
