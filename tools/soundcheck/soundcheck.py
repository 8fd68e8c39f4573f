#!/usr/bin/python3
"""What a listener hears in a recording of the demo, and whether the picture
keeps time with it: the analysis half of scripts/sound-check.sh.

A recording is one ffmpeg capture (Matroska) of the screen (x11grab, scaled
down) and of the sound sink's monitor (pcm), both stamped by ffmpeg on the
wall clock, so the picture and the sound can be set against each other.

  analyse TARGET --track MUSIC --recording REC [--log FILE]... [--no-picture]
          [--calibration-ms MS] [--short]
      Prints one line on standard output:
      TARGET windows=N matched=M drift_ms_per_min=D stall_lines=S av_mean_ms=A av_worst_ms=W
      and the details behind it on standard error. With --short, exits 1
      on a clear break: a stall line, a skip, or under 90 % of windows matched.
  calibrate --recording REC --events FILE
      Reads a recording of flashclick (its printed lines in FILE) and prints
      how many ms the screen capture lags the sound capture.

Needs numpy and ffmpeg (ffprobe); nothing else.
"""

import argparse
import subprocess
import sys

import numpy as np

RATE = 44100
WINDOW = RATE // 2  # half a second
MATCH = 0.95  # normalised cross-correlation at which a window is found
SOUND_LEVEL = 10 ** (-50 / 20)  # a window quieter than -50 dBFS holds no sound
BEAT_S = 2.107
PULSE_END_S = 92.0  # the demo pulses the camera only on beats before this
BEAT_SNIPPET_S = 0.2  # the music around a beat looked for to time it
MAX_BRIDGE_S = 3.0  # beats further than this from a window found are not timed
SKIP_TOLERANCE_S = 0.005
# The short form's clear break: any jump ahead, or a hole this long. A busy
# machine may drop a few ms now and then, which the full form still reports.
CLEAR_HOLE_S = 0.1
NEAR_S = 0.010  # a match this close to where the music should be is taken first
LOCAL_S = 1.0  # searched around that place before the whole track
EVERYWHERE_EVERY = 4  # windows between searches of the whole track while none is found
PAIR_S = 1.0  # a picture's pulse is paired with a beat heard this close (half a beat)
PULSE_JUMP = 1.15  # growth of the scene from one picture to the next that marks a pulse
MIN_BEATS = 20
STALL_LINE = "The audio device stopped playing"


def say(message):
    print(message, file=sys.stderr)


def decode_mono(path):
    """The first sound stream of a file, mono float32 at RATE."""
    # The capture's sound packets are stamped in whole ms, so some share a
    # stamp and the raw output complains of it; only a failure is shown.
    run = subprocess.run(
        ["ffmpeg", "-nostdin", "-v", "error", "-i", path, "-map", "0:a:0", "-ac", "1",
         "-ar", str(RATE), "-f", "f32le", "-"],
        stdout=subprocess.PIPE, stderr=subprocess.PIPE)
    if run.returncode != 0:
        say(run.stderr.decode(errors="replace").strip())
        raise SystemExit(f"ffmpeg could not decode the sound of {path}")
    return np.frombuffer(run.stdout, np.float32).astype(np.float64)


def packets(path, stream):
    """(pts in s, size in bytes) of every packet of a stream, in file order."""
    out = subprocess.run(
        ["ffprobe", "-v", "error", "-select_streams", stream, "-show_entries",
         "packet=pts_time,size", "-of", "csv=p=0", path],
        check=True, stdout=subprocess.PIPE, text=True).stdout
    rows = [line.split(",") for line in out.split() if line]
    return np.array([[float(pts), float(size)] for pts, size in rows]).reshape(-1, 2)


def sound_origin(path):
    """Wall-clock time of the recording's first sound sample, in s.

    ffmpeg stamps each sound packet with the wall clock less what PulseAudio
    says is still buffered, smoothed; the first packets' stamps are off while
    that settles, so the origin is the median over the rest. Returns it and
    the largest departure from it, which shows sound the capture lost."""
    table = packets(path, "a:0")
    frames_before = np.concatenate([[0], np.cumsum(table[:, 1] / 4)[:-1]])  # s16 stereo
    offsets = table[:, 0] - frames_before / RATE
    settled = offsets[frames_before >= 2 * RATE]
    if len(settled) == 0:
        settled = offsets
    origin = float(np.median(settled))
    return origin, float(np.max(np.abs(settled - origin)))


class Track:
    """The decoded music, looped, searched by normalised cross-correlation."""

    def __init__(self, samples):
        self.samples = samples
        self.length = len(samples)
        self.loop_s = self.length / RATE
        self._whole = None

    def correlate(self, window, start, count):
        """Normalised cross-correlation of the window against the track at
        the `count` positions from `start` on, wrapping at the loop's end."""
        segment = np.take(self.samples, np.arange(start, start + count + len(window) - 1),
                          mode="wrap")
        size = 1 << int(np.ceil(np.log2(len(segment) + len(window))))
        return self._normalise(np.fft.rfft(segment, size), segment, window, size, count)

    def correlate_everywhere(self, window):
        """correlate(window, 0, length), with the track's own transform kept
        from one call to the next: it is most of the work."""
        if self._whole is None:
            segment = np.take(self.samples, np.arange(self.length + len(window) - 1),
                              mode="wrap")
            size = 1 << int(np.ceil(np.log2(len(segment) + len(window))))
            self._whole = (segment, size, np.fft.rfft(segment, size))
        segment, size, spectrum = self._whole
        return self._normalise(spectrum, segment, window, size, self.length)

    @staticmethod
    def _normalise(spectrum, segment, window, size, count):
        products = np.fft.irfft(spectrum * np.conj(np.fft.rfft(window, size)), size)[:count]
        energy = np.concatenate([[0.0], np.cumsum(segment ** 2)])
        energies = energy[len(window):len(window) + count] - energy[:count]
        norm = np.sqrt(np.maximum(energies, 1e-12)) * np.linalg.norm(window)
        return products / norm

    def find(self, window, expected, everywhere=True):
        """Where in the track the window is heard, in samples (with a
        fraction), and its correlation there; (None, best) when not found.

        The music repeats itself closely in places, so the match nearest to
        where the music should be wins: first within NEAR_S of it, then the
        best within LOCAL_S, then (when `everywhere`) the nearest anywhere in
        the track."""
        near = int(LOCAL_S * RATE)
        start = int(round(expected)) - near
        scores = self.correlate(window, start, 2 * near + 1)
        close = slice(near - int(NEAR_S * RATE), near + int(NEAR_S * RATE) + 1)
        if scores[close].max() >= MATCH:
            peak = close.start + int(np.argmax(scores[close]))
            return self._refine(start, scores, peak)
        if scores.max() >= MATCH:
            return self._refine(start, scores, int(np.argmax(scores)))
        if not everywhere:
            return None, float(scores.max())
        all_scores = self.correlate_everywhere(window)
        found = np.flatnonzero(all_scores >= MATCH)
        if len(found) == 0:
            return None, max(float(scores.max()), float(all_scores.max()))
        distance = np.abs((found - expected + self.length / 2) % self.length - self.length / 2)
        nearest = int(found[np.argmin(distance)])
        # The top of that peak, which may lie a little to either side.
        lo, hi = max(nearest - 200, 0), min(nearest + 201, self.length)
        peak = lo + int(np.argmax(all_scores[lo:hi]))
        return self._refine(0, all_scores, peak)

    def _refine(self, start, scores, peak):
        # The true peak lies between samples: fit a parabola through three.
        offset = 0.0
        if 0 < peak < len(scores) - 1:
            a, b, c = scores[peak - 1], scores[peak], scores[peak + 1]
            if a - 2 * b + c < 0:
                offset = 0.5 * (a - c) / (a - 2 * b + c)
        return (start + peak + offset) % self.length, float(scores[peak])


def hear(recording, track):
    """Cuts the sounding part of the recording into half-second windows and
    finds each in the track. Returns the windows' start times in the
    recording (s), their track positions (s, unwrapped across loops; NaN
    where not found) and their best correlation (0 for a silent one)."""
    loud = np.flatnonzero(np.abs(recording) > SOUND_LEVEL)
    if len(loud) == 0:
        return np.zeros(0), np.zeros(0), np.zeros(0)
    first, last = loud[0], loud[-1]
    count = (last + 1 - first) // WINDOW
    times = (first + np.arange(count) * WINDOW) / RATE
    positions = np.full(count, np.nan)
    best = np.zeros(count)
    last_found = None  # (window index, unwrapped position in samples)
    last_everywhere = -EVERYWHERE_EVERY
    for k in range(count):
        window = recording[first + k * WINDOW:first + (k + 1) * WINDOW]
        if np.sqrt(np.mean(window ** 2)) < SOUND_LEVEL:
            continue
        # The demo starts the music from its top; after that it should run on
        # in real time from the last window found.
        expected = k * WINDOW if last_found is None else \
            last_found[1] + (k - last_found[0]) * WINDOW
        # A search of the whole track takes a second; while the sound stays
        # broken, one every few windows is enough to pick up the music again
        # wherever it went.
        everywhere = k - last_everywhere >= EVERYWHERE_EVERY or last_found is None
        position, best[k] = track.find(window, expected % track.length, everywhere)
        if position is None:
            if everywhere:
                last_everywhere = k
            continue
        # Unwrapped: the loop count that puts it nearest to where expected.
        loops = np.round((expected - position) / track.length)
        unwrapped = position + loops * track.length
        positions[k] = unwrapped / RATE
        last_found = (k, unwrapped)
    return times, positions, best


def continuity(times, positions):
    """Drift (ms of music per minute, against the recording) and skips
    (recording time, ms jumped) between successive matched windows."""
    found = ~np.isnan(positions)
    t, p = times[found], positions[found]
    drift = None
    if len(t) >= 2:
        drift = float(np.polyfit(t, p - t, 1)[0]) * 60000
    jumps = np.diff(p - t)
    skips = [(float(t[i + 1]), float(jumps[i]) * 1000)
             for i in np.flatnonzero(np.abs(jumps) > SKIP_TOLERANCE_S)]
    return drift, skips


def beats_heard(recording, track, times, positions):
    """Recording times (s) at which the music heard passes a beat that
    pulses the camera.

    Each beat is looked for on its own: the fifth of a second of music
    around it, found in the recording where the windows found on either side
    say it must be (between the two places they give, which differ by any
    gap the sound had between them). So a beat is timed even when the half
    second it falls in is broken elsewhere."""
    found = ~np.isnan(positions)
    t, p = times[found], positions[found]
    half = int(BEAT_SNIPPET_S * RATE / 2)
    heard = []
    for i in range(len(t)):
        # The beats between this window found and the next (or the end of
        # this window, for the last one).
        until = p[i + 1] if i + 1 < len(t) else p[i] + WINDOW / RATE
        for at in beats_between(p[i], min(until, p[i] + MAX_BRIDGE_S), track.loop_s):
            earliest = t[i] + (at - p[i])
            latest = t[i + 1] - (p[i + 1] - at) if i + 1 < len(t) else earliest
            lo = int(round((min(earliest, latest) - 0.05) * RATE)) - half
            hi = int(round((max(earliest, latest) + 0.05) * RATE)) + half
            if lo < 0 or hi > len(recording):
                continue
            snippet = np.take(track.samples,
                              np.arange(int(round(at * RATE)) - half, int(round(at * RATE)) + half),
                              mode="wrap")
            scores = correlation(recording[lo:hi], snippet)
            if scores.max() >= MATCH:
                heard.append((lo + int(np.argmax(scores)) + half) / RATE)
    return np.array(heard)


def beats_between(start, end, loop_s):
    """Music times (unwrapped) in [start, end) of the beats that pulse the
    camera: every BEAT_S of each pass of the loop, up to PULSE_END_S. The
    first of all comes with the demo's first picture, which has nothing
    before it to grow from, so it is left out."""
    beats = []
    for loop in range(int(np.floor(start / loop_s)), int(np.floor(end / loop_s)) + 1):
        base = loop * loop_s
        for beat in range(int(PULSE_END_S / BEAT_S) + 1):
            at = base + beat * BEAT_S
            if start <= at < end and beat * BEAT_S < PULSE_END_S and (loop, beat) != (0, 0):
                beats.append(at)
    return beats


def correlation(haystack, needle):
    """Normalised cross-correlation of needle at each place it fits in haystack."""
    count = len(haystack) - len(needle) + 1
    size = 1 << int(np.ceil(np.log2(len(haystack) + len(needle))))
    products = np.fft.irfft(np.fft.rfft(haystack, size) * np.conj(np.fft.rfft(needle, size)),
                            size)[:count]
    energy = np.concatenate([[0.0], np.cumsum(haystack ** 2)])
    energies = energy[len(needle):len(needle) + count] - energy[:count]
    return products / (np.sqrt(np.maximum(energies, 1e-12)) * np.linalg.norm(needle))


def frames(path):
    """Yields (pts in s, RGB frame) of the recording's video."""
    pts = packets(path, "v:0")[:, 0]
    size = subprocess.run(
        ["ffprobe", "-v", "error", "-select_streams", "v:0", "-show_entries",
         "stream=width,height", "-of", "csv=p=0", path],
        check=True, stdout=subprocess.PIPE, text=True).stdout.split(",")
    width, height = int(size[0]), int(size[1])
    decoder = subprocess.Popen(
        ["ffmpeg", "-nostdin", "-v", "error", "-i", path, "-map", "0:v:0", "-fps_mode",
         "passthrough", "-f", "rawvideo", "-pix_fmt", "rgb24", "-"], stdout=subprocess.PIPE)
    for stamp in pts:
        data = decoder.stdout.read(width * height * 3)
        if len(data) < width * height * 3:
            break
        yield stamp, np.frombuffer(data, np.uint8).reshape(height, width, 3)
    decoder.stdout.close()
    decoder.wait()


def picture(path):
    """Times (s) of the pictures that differ from the one before, and how
    far the scene reaches from the middle of the screen in each (NaN when
    too little of it shows).

    The scene is the box and the sand: bright, strongly coloured pixels. The
    credits (white) and the box's black copy are left out: they do not grow
    with the beat's push, or not as much. A push towards the viewer moves
    every point of the scene away from the middle of the screen."""
    radius2 = None
    times, reach = [], []
    previous = None
    for stamp, frame in frames(path):
        if previous is not None and np.array_equal(frame, previous):
            continue
        previous = frame
        if radius2 is None:
            rows, cols = np.mgrid[0:frame.shape[0], 0:frame.shape[1]]
            radius2 = (cols - (frame.shape[1] - 1) / 2) ** 2 + (rows - (frame.shape[0] - 1) / 2) ** 2
        high, low = frame.max(axis=2).astype(int), frame.min(axis=2).astype(int)
        scene = (high > 100) & (high - low > 60)
        times.append(stamp)
        reach.append(np.sqrt(radius2[scene].mean()) if scene.sum() >= 30 else np.nan)
    return np.array(times), np.array(reach)


def pulses(times, reach):
    """Times of the pictures in which the scene jumps towards the viewer."""
    with np.errstate(invalid="ignore"):
        grow = reach[1:] / reach[:-1]
    return times[1:][grow > PULSE_JUMP]


def pair(expected, seen, within):
    """Offsets seen - expected for each expected time with a seen one within
    `within` s (the nearest)."""
    offsets = []
    if len(seen) == 0:
        return np.array(offsets)
    for at in expected:
        nearest = seen[np.argmin(np.abs(seen - at))]
        if abs(nearest - at) <= within:
            offsets.append(nearest - at)
    return np.array(offsets)


def count_stalls(logs):
    count = 0
    for log in logs:
        with open(log, errors="replace") as text:
            count += sum(line.count(STALL_LINE) for line in text)
    return count


def figure(value, digits=1):
    if value is None:
        return "na"
    return f"{round(value, digits) + 0.0:.{digits}f}"  # + 0.0: no "-0.0"


def analyse(args):
    name = args.target
    track = Track(decode_mono(args.track))
    recording = decode_mono(args.recording)
    times, positions, best = hear(recording, track)
    matched = int(np.sum(~np.isnan(positions)))
    drift, skips = continuity(times, positions)
    stalls = count_stalls(args.log)
    if len(times):
        say(f"{name}: sound from {times[0]:.2f} s to {times[-1] + 0.5:.2f} s of the recording; "
            f"{matched} of {len(times)} half-second windows found in the music")
    else:
        say(f"{name}: no sound in the recording")
    missed = np.isnan(positions)
    if missed.any():
        silent = int(np.sum(best[missed] == 0))
        say(f"{name}: of the {int(missed.sum())} windows not found, {silent} silent; "
            f"the others' best correlation: median {np.median(best[missed & (best > 0)]):.2f}"
            if silent < missed.sum() else f"{name}: all {silent} windows not found are silent")
    for at, jump in skips:
        say(f"{name}: the music jumps {jump:+.0f} ms at {at:.2f} s of the recording")

    av_mean = av_worst = None
    if not args.no_picture and len(times):
        origin, lost = sound_origin(args.recording)
        if lost > 0.02:
            say(f"{name}: note: the capture's sound stamps stray {lost * 1000:.0f} ms "
                "from its sample count (the recorder itself lost sound?)")
        shown, reach = picture(args.recording)
        # The demo's frame time, while its music plays.
        during = shown[(shown >= origin + times[0]) & (shown <= origin + times[-1] + 0.5)]
        if len(during) >= 2:
            gaps = np.diff(during) * 1000
            say(f"{name}: a new picture every {gaps.mean():.0f} ms on average "
                f"({1000 / gaps.mean():.1f} a second; median {np.median(gaps):.0f} ms, "
                f"longest {gaps.max():.0f} ms; the capture grabs every 33 ms)")
        beats = origin + beats_heard(recording, track, times, positions)
        seen = pulses(shown, reach)
        offsets = pair(beats, seen, PAIR_S) - args.calibration_ms / 1000
        say(f"{name}: {len(beats)} beats heard, {len(seen)} pulses seen, {len(offsets)} paired"
            + (f"; picture after sound by {offsets.mean() * 1000:+.0f} ms on average "
               f"({np.min(offsets) * 1000:+.0f} to {np.max(offsets) * 1000:+.0f})"
               if len(offsets) else ""))
        if len(offsets) >= MIN_BEATS:
            av_mean = float(offsets.mean()) * 1000
            av_worst = float(np.max(np.abs(offsets))) * 1000
        else:
            say(f"{name}: fewer than {MIN_BEATS} beats paired: no picture-to-sound figure")

    print(f"{name} windows={len(times)} matched={matched} "
          f"drift_ms_per_min={figure(drift)} stall_lines={stalls} "
          f"av_mean_ms={figure(av_mean, 0)} av_worst_ms={figure(av_worst, 0)}", flush=True)

    if args.short:
        breaks = []
        if stalls:
            breaks.append(f"{stalls} line(s) \"{STALL_LINE}\"")
        clear = [jump for _, jump in skips if jump > 0 or -jump >= CLEAR_HOLE_S * 1000]
        if clear:
            breaks.append(f"{len(clear)} skip(s) in the music")
        if matched < 0.9 * len(times) or len(times) == 0:
            breaks.append(f"only {matched} of {len(times)} windows found in the music")
        if breaks:
            say(f"{name}: the sound breaks: " + "; ".join(breaks))
            return 1
    return 0


def calibrate(args):
    events = np.loadtxt(args.events, ndmin=2) / 1e6
    if len(events) == 0:
        say("calibrate: flashclick printed no events")
        return 1
    origin, _ = sound_origin(args.recording)
    sound = decode_mono(args.recording)
    # A click starts where the sound turns loud after a quiet 0.1 s.
    loud = np.abs(sound) > 0.1
    quiet_before = np.convolve(loud, np.ones(int(0.1 * RATE)), "full")[:len(loud)]
    starts = np.flatnonzero(loud[1:] & (quiet_before[:-1] == 0)) + 1
    clicks = origin + starts / RATE
    flashes = []
    dark = True
    for stamp, frame in frames(args.recording):
        level = frame.mean()
        if dark and level > 128:
            flashes.append(stamp)
        dark = level < 64
    flashes = np.array(flashes)
    # For each event: how late its flash shows in the picture, less how late
    # its click shows in the sound, each against when it really happened.
    lags = []
    for click_at, flash_at in events:
        heard = pair([click_at], clicks, 0.3)
        shown = pair([flash_at], flashes, 0.3)
        if len(heard) and len(shown):
            lags.append(shown[0] - heard[0])
    lags = np.array(lags) * 1000
    if len(lags) < max(5, len(events) // 2):
        say(f"calibrate: only {len(lags)} of {len(events)} flashes and clicks found "
            f"({len(clicks)} clicks, {len(flashes)} flashes in the recording)")
        return 1
    say(f"calibrate: {len(lags)} of {len(events)} flash-and-click pairs; the screen capture "
        f"lags the sound capture by {lags.mean():.1f} ms (sd {lags.std():.1f}, "
        f"{lags.min():.0f} to {lags.max():.0f})")
    print(f"{lags.mean():.1f}")
    return 0


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    commands = parser.add_subparsers(dest="command", required=True)
    a = commands.add_parser("analyse")
    a.add_argument("target")
    a.add_argument("--track", required=True)
    a.add_argument("--recording", required=True)
    a.add_argument("--log", action="append", default=[])
    a.add_argument("--no-picture", action="store_true")
    a.add_argument("--calibration-ms", type=float, default=0.0)
    a.add_argument("--short", action="store_true")
    c = commands.add_parser("calibrate")
    c.add_argument("--recording", required=True)
    c.add_argument("--events", required=True)
    args = parser.parse_args()
    return analyse(args) if args.command == "analyse" else calibrate(args)


if __name__ == "__main__":
    sys.exit(main())
