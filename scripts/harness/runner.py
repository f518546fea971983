# The case runner the desktop checks share: the cases named by words on the command line, run side by side
# in a pool (CHECK_<NAME>_JOBS cases at once, else as many as this process has cores), their lines printed as
# each ends, and one rule for what the harness's own load can cause: a case whose one fault is a bound of
# the toy's on its time (a quit's second) missed by no more than LOAD_FACTOR times while other cases ran is
# judged again alone, after the pool; its first run's failure is printed, and counted on the last line. A
# case that needs what this machine lacks (harness.machine) is not run, says why, and is counted apart, as
# is one the harness could not judge (Unjudged).
import concurrent.futures
import dataclasses
import os
import sys
import threading
import time

from . import machine
from .common import Failure

LOAD_FACTOR = 3


class Activity:
    """How many cases run now, so that a quit past its bound while others ran can be told from a fault."""

    def __init__(self):
        self.lock = threading.Lock()
        self.running = 0

    def __enter__(self):
        with self.lock:
            self.running += 1

    def __exit__(self, *_):
        with self.lock:
            self.running -= 1

    def shared(self):
        with self.lock:
            return self.running > 1


activity = Activity()


class Late(Failure):
    """A bound of the toy's on its time (a quit's second, say) missed by no more than LOAD_FACTOR times while
    other cases ran."""


class Unjudged(Exception):
    """The case could not be judged, for a reason of the harness's own that it names (a race it lost with
    another program on the machine): neither passed nor failed, it is counted apart."""


def bound_failure(took, limit, shared):
    """What a bound `limit` missed by `took` seconds is: Late where load may explain it (other cases ran
    when it began, `shared`, or now), else a Failure."""
    return Late if took <= LOAD_FACTOR * limit and (shared or activity.shared()) else Failure


def timed(text, began):
    """`text` with the case's time at the end of its first line (stderr lines may follow)."""
    first, newline, rest = str(text).partition("\n")
    return f"{first} ({time.monotonic() - began:.0f} s){newline}{rest}"


@dataclasses.dataclass
class Outcome:
    passed: bool
    text: str
    # The one fault is a Late bound: the case is judged again alone.
    late: bool = False
    # Why the case could not be judged, or None.
    unjudged: str = None


def run(case, attempt):
    """Runs `attempt(case)` (which returns its figures as text, or raises Failure) in the activity; returns
    its Outcome."""
    began = time.monotonic()
    try:
        with activity:
            return Outcome(True, timed(attempt(case), began))
    except Unjudged as unjudged:
        return Outcome(False, timed(f"{unjudged}, so it could not be judged", began), unjudged=str(unjudged))
    except Late as late:
        return Outcome(False, timed(f"{late}; other cases ran meanwhile, so it is judged again alone", began), True)
    except Failure as failure:
        return Outcome(False, timed(failure, began))


def jobs(name):
    variable = f"{name.upper().replace('-', '_')}_JOBS"
    given = os.environ.get(variable)
    if given:
        if not given.isdigit() or int(given) < 1:
            sys.exit(f"{name}: {variable}={given} is not a number of cases at once")
        return int(given)
    return len(os.sched_getaffinity(0))


def spread(cases, slow):
    """`cases` with those for which `slow(case)` holds spread among the others, so that fewer run at once."""
    first = [case for case in cases if slow(case)]
    others = [case for case in cases if not slow(case)]
    order = []
    while first or others:
        order += [others.pop(0)] if others else []
        order += [first.pop(0)] if first else []
    return order


def main(name, cases, attempt, order=None):
    """Runs the `cases` (each with `name` and, optionally, `needs`: names in machine.NEEDS) whose names hold
    one of the command line's words, all without any, through `attempt`; prints a line for each and the
    count at the end; exits 1 when one failed. `order` may reorder the chosen cases."""
    words = sys.argv[1:]
    chosen = [case for case in cases if not words or any(word in case.name for word in words)]
    if not chosen:
        sys.exit(f"{name}: no case matches {' '.join(words)}")
    runnable, missing = [], {}
    for case in chosen:
        problems = [problem for need in getattr(case, "needs", ()) if (problem := machine.NEEDS[need]())]
        if problems:
            missing.setdefault("; ".join(problems), []).append(case)
            print(f"{name}: {case.name}: NOT RUN: this machine has {'; '.join(problems)}", flush=True)
        else:
            runnable.append(case)
    failed, again, unjudged = [], [], {}
    with concurrent.futures.ThreadPoolExecutor(max_workers=jobs(name)) as pool:
        running = {pool.submit(run, case, attempt): case for case in (order or list)(runnable)}
        for future in concurrent.futures.as_completed(running):
            case, outcome = running[future], future.result()
            print(f"{name}: {case.name}: " + (outcome.text if outcome.passed or outcome.late or outcome.unjudged
                                              else f"FAILED: {outcome.text}"), flush=True)
            if outcome.unjudged:
                unjudged.setdefault(outcome.unjudged, []).append(case)
            elif outcome.late:
                again.append(case)
            elif not outcome.passed:
                failed.append(case)
    # Nothing else runs now: a quit past its bound here is the toy's own.
    for case in again:
        outcome = run(case, attempt)
        print(f"{name}: {case.name} (alone): " + (outcome.text if outcome.passed else f"FAILED: {outcome.text}"),
              flush=True)
        if outcome.unjudged:
            unjudged.setdefault(outcome.unjudged, []).append(case)
        elif not outcome.passed:
            failed.append(case)
    for case in failed:
        print(f"{name}: failed: {case.name}", flush=True)
    passed = len(runnable) - len(failed) - sum(map(len, unjudged.values()))
    notes = [f"{len(again)} judged again alone after a bound missed while other cases ran"] if again else []
    notes += [f"{len(unsure)} not judged, as {why}" for why, unsure in unjudged.items()]
    notes += [f"{len(skipped)} not run, as this machine has {problem}" for problem, skipped in missing.items()]
    print(f"{name}: {passed} of {len(chosen)} cases passed, {len(failed)} failed" +
          "".join(f"; {note}" for note in notes), flush=True)
    sys.exit(1 if failed else 0)
