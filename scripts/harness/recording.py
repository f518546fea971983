# What a sound server's recording of the toy holds: its sounding spans, and the tone's pitch along one
# (the fundamental by normalised autocorrelation), worked out with numpy.
import numpy
from numpy.lib.stride_tricks import sliding_window_view

from .sound import PULSE_RATE

# The tone's hum: its strongest partial at pitch 1.0 (tools/ToneGenerator.cpp).
HUM_HZ = 110.0


def spans(samples, rate=PULSE_RATE, window_s=0.01, level=300, gap_s=0.1, last_open=False):
    """The sounding spans of a recording, as (start, end) seconds: 10 ms windows louder than `level` (RMS),
    gaps shorter than `gap_s` bridged (a sound server's underrun under load), and the last span only once
    silence follows it for longer than `gap_s`, unless `last_open`."""
    width = int(rate * window_s)
    values = numpy.asarray(samples, dtype=numpy.float64)
    count = len(values) // width
    loud = numpy.sqrt(numpy.mean(values[:count * width].reshape(count, width) ** 2, axis=1)) > level
    found = []
    begin = quiet = None
    for index, sounding in enumerate(loud):
        if sounding:
            if begin is None:
                begin = index
            quiet = None
        elif begin is not None:
            quiet = index if quiet is None else quiet
            if (index - quiet + 1) * window_s > gap_s:
                found.append((begin * window_s, quiet * window_s))
                begin = quiet = None
    if begin is not None and last_open:
        found.append((begin * window_s, (quiet or len(loud)) * window_s))
    return found


def frequency(samples, rate=PULSE_RATE, shortest=5e-3, longest=11.5e-3):
    """The fundamental frequency of a stretch of the tone, by its normalised autocorrelation's highest
    peak between periods `shortest` and `longest` (the hum at pitches 1.0 to 1.5, and no octave of it),
    refined between samples by a parabola."""
    values = numpy.asarray(samples, dtype=numpy.float64)
    values = values - values.mean()
    lags = numpy.arange(int(shortest * rate), int(longest * rate) + 2)
    length = len(values) - lags[-1]
    head = values[:length]
    tails = sliding_window_view(values, length)[lags]
    energy = numpy.sqrt(numpy.dot(head, head) * numpy.einsum("ij,ij->i", tails, tails))
    scores = tails @ head / numpy.where(energy > 0, energy, 1)
    at = 1 + int(numpy.argmax(scores[1:-1]))
    before, peak, after = scores[at - 1], scores[at], scores[at + 1]
    bend = before - 2 * peak + after
    return rate / (lags[at] + ((before - after) / (2 * bend) if bend else 0))


def pitch_track(samples, begin, end, rate=PULSE_RATE, step_s=0.05, window_s=0.06):
    """(time, pitch) every `step_s` from `begin` to `end` seconds: the frequency over `window_s` against the
    hum's."""
    track = []
    at = begin
    while at + window_s <= end:
        start = int(at * rate)
        track.append((at, frequency(samples[start:start + int(window_s * rate)], rate) / HUM_HZ))
        at += step_s
    return track
