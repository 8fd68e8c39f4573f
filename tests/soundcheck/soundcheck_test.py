#!/usr/bin/python3
"""tools/soundcheck/soundcheck.py on recordings made up from the real music
with known faults: skips, gaps, a loop's wrap, slow playback, stall lines,
a picture late by a known time, and a recorder whose screen lags its sound.
Each recording is a Matroska file as sound-check.sh's recorder writes one
(ffv1 video, pcm sound), made with ffmpeg from numpy arrays.
Usage: soundcheck_test.py   (needs numpy and ffmpeg)"""

import os
import re
import subprocess
import sys
import tempfile
import unittest

import numpy as np

ROOT = os.path.realpath(os.path.join(os.path.dirname(__file__), "../.."))
SCRIPT = os.path.join(ROOT, "tools/soundcheck/soundcheck.py")
MUSIC = os.path.join(ROOT, "data/05reer06.ogg")
RATE = 44100
FPS = 30
WIDTH, HEIGHT = 128, 96
BEAT_S = 2.107
LINE = re.compile(r"^(\S+) windows=(\d+) matched=(\d+) drift_ms_per_min=(\S+) "
                  r"stall_lines=(\d+) av_mean_ms=(\S+) av_worst_ms=(\S+)$")


def decode_music():
    out = subprocess.run(["ffmpeg", "-nostdin", "-v", "error", "-i", MUSIC, "-ac", "1", "-ar",
                          str(RATE), "-f", "f32le", "-"], check=True, stdout=subprocess.PIPE).stdout
    return np.frombuffer(out, np.float32).astype(np.float64)


def silence(seconds):
    return np.zeros(int(round(seconds * RATE)))


class SoundCheckTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.music = decode_music()
        cls.work = tempfile.TemporaryDirectory()

    @classmethod
    def tearDownClass(cls):
        cls.work.cleanup()

    def music_between(self, start_s, end_s):
        return self.music[int(round(start_s * RATE)):int(round(end_s * RATE))]

    def record(self, sound, pictures=None):
        """A recording of `sound` (mono, at RATE) and of `pictures(t)`, a
        frame for each 1/FPS s (a still dark screen when None)."""
        path = os.path.join(self.work.name, f"{self.id().split('.')[-1]}.mkv")
        wav = path + ".s16"
        stereo = np.repeat(np.clip(sound * 32767, -32768, 32767).astype("<i2"), 2)
        stereo.tofile(wav)
        frames = int(np.ceil(len(sound) / RATE * FPS))
        encoder = subprocess.Popen(
            ["ffmpeg", "-nostdin", "-v", "error", "-y", "-f", "rawvideo", "-pix_fmt", "rgb24",
             "-s", f"{WIDTH}x{HEIGHT}", "-r", str(FPS), "-i", "-", "-f", "s16le", "-ar", str(RATE),
             "-ac", "2", "-i", wav, "-c:v", "ffv1", "-c:a", "pcm_s16le", path],
            stdin=subprocess.PIPE)
        dark = np.full((HEIGHT, WIDTH, 3), (26, 26, 51), np.uint8)
        for k in range(frames):
            encoder.stdin.write((dark if pictures is None else pictures(k / FPS)).tobytes())
        encoder.stdin.close()
        self.assertEqual(encoder.wait(), 0)
        os.remove(wav)
        return path

    def analyse(self, recording, *options):
        run = subprocess.run([sys.executable, SCRIPT, "analyse", "demo", "--track", MUSIC,
                              "--recording", recording, *options],
                             stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
        lines = run.stdout.splitlines()
        self.assertEqual(len(lines), 1, run.stdout + run.stderr)
        fields = LINE.match(lines[0])
        self.assertIsNotNone(fields, lines[0])
        return fields.groups(), run

    def log(self, text):
        path = os.path.join(self.work.name, f"{self.id().split('.')[-1]}.log")
        with open(path, "w") as out:
            out.write(text)
        return path

    def jumps(self, stderr):
        return [float(ms) for ms in re.findall(r"the music jumps ([-+]\d+) ms", stderr)]

    def test_whole_music_is_found_in_order_with_no_drift(self):
        recording = self.record(np.concatenate(
            [silence(1.3), self.music_between(0, 12), silence(1.0)]))
        (name, windows, matched, drift, stalls, mean, worst), run = self.analyse(
            recording, "--short", "--no-picture", "--log", self.log("a line of no matter\n"))
        self.assertEqual((name, windows, matched, stalls), ("demo", "24", "24", "0"))
        self.assertLess(abs(float(drift)), 0.5)
        self.assertEqual((mean, worst), ("na", "na"))
        self.assertEqual(self.jumps(run.stderr), [])
        self.assertEqual(run.returncode, 0, run.stderr)

    def test_a_cut_and_a_gap_are_skips_that_fail_the_short_form(self):
        # 300 ms of music lost at 5.2 s, 200 ms of silence inserted at 9.1 s.
        recording = self.record(np.concatenate(
            [silence(1.0), self.music_between(0, 5.2), self.music_between(5.5, 9.1),
             silence(0.2), self.music_between(9.1, 14), silence(1.0)]))
        (_, windows, matched, _, _, _, _), run = self.analyse(recording, "--short", "--no-picture")
        jumps = self.jumps(run.stderr)
        self.assertEqual(len(jumps), 2, run.stderr)
        self.assertAlmostEqual(jumps[0], 300, delta=5)
        self.assertAlmostEqual(jumps[1], -200, delta=5)
        # Only the windows that straddle a fault are lost.
        self.assertGreaterEqual(int(matched), int(windows) - 2)
        self.assertEqual(run.returncode, 1)
        self.assertIn("skip", run.stderr)

    def test_a_hole_of_a_few_ms_is_told_but_does_not_fail_the_short_form(self):
        recording = self.record(np.concatenate(
            [silence(1.0), self.music_between(0, 5.2), silence(0.02),
             self.music_between(5.2, 12), silence(1.0)]))
        _, run = self.analyse(recording, "--short", "--no-picture")
        jumps = self.jumps(run.stderr)
        self.assertEqual(len(jumps), 1, run.stderr)
        self.assertAlmostEqual(jumps[0], -20, delta=5)
        self.assertEqual(run.returncode, 0, run.stderr)

    def test_the_music_runs_on_across_the_end_of_the_loop(self):
        end = len(self.music) / RATE
        recording = self.record(np.concatenate(
            [silence(1.0), self.music_between(end - 6, end), self.music_between(0, 6),
             silence(1.0)]))
        (_, windows, matched, drift, _, _, _), run = self.analyse(recording, "--no-picture")
        self.assertEqual(windows, matched)
        self.assertEqual(windows, "24")
        self.assertLess(abs(float(drift)), 0.5)
        self.assertEqual(self.jumps(run.stderr), [])

    def test_slow_playback_is_drift(self):
        # Played 0.005 % slow: 3 ms of music behind after each minute (more
        # stretches a half second out of shape at the top of the spectrum).
        # Stretched in the frequency domain, which keeps every tone whole.
        music = self.music_between(0, 20)
        stretched = int(round(len(music) / 0.99995))
        slow = np.fft.irfft(np.fft.rfft(music), stretched) * stretched / len(music)
        recording = self.record(np.concatenate([silence(1.0), slow, silence(1.0)]))
        (_, windows, matched, drift, _, _, _), run = self.analyse(recording, "--no-picture")
        self.assertEqual(windows, matched, run.stderr)
        self.assertAlmostEqual(float(drift), -3, delta=0.5)

    def test_a_stall_line_fails_the_short_form_and_broken_sound_too(self):
        recording = self.record(np.concatenate(
            [silence(1.0), self.music_between(0, 8), silence(1.0)]))
        stall = ("The audio device stopped playing; the music's position carries on in real "
                 "time until it plays again\n")
        (_, _, _, _, stalls, _, _), run = self.analyse(
            recording, "--short", "--no-picture", "--log", self.log("x\n" + stall + stall))
        self.assertEqual(stalls, "2")
        self.assertEqual(run.returncode, 1)
        # Music drowned in noise: heard, but not the music.
        noisy = self.music_between(0, 8) + np.random.default_rng(1).normal(0, 0.3, 8 * RATE)
        (_, windows, matched, _, _, _, _), run = self.analyse(
            self.record(np.concatenate([silence(1.0), noisy, silence(1.0)])), "--short",
            "--no-picture")
        self.assertEqual((windows, matched), ("16", "0"))
        self.assertEqual(run.returncode, 1)

    def pulsing_scene(self, lead_s, late_s):
        """A blue square that is pushed bigger `late_s` after each beat of
        music that started `lead_s` into the recording, and shrinks back."""
        def frame(t):
            music_s = t - lead_s - late_s
            since = music_s - np.floor(music_s / BEAT_S) * BEAT_S if music_s >= 0 else 10.0
            half = 18 * (1 + 0.33 * 0.98 ** (since * 100)) if music_s >= 0 else 18
            picture = np.full((HEIGHT, WIDTH, 3), (26, 26, 51), np.uint8)
            top, left = int(HEIGHT / 2 - half), int(WIDTH / 2 - half)
            picture[top:int(HEIGHT / 2 + half), left:int(WIDTH / 2 + half)] = (0, 128, 191)
            return picture
        return frame

    def test_the_picture_is_set_against_the_sound_heard(self):
        # Music from 1.0 s; the picture's pulses 120 ms after each beat.
        lead, late = 1.0, 0.120
        sound = np.concatenate([silence(lead), self.music_between(0, 46.5), silence(0.5)])
        recording = self.record(sound, self.pulsing_scene(lead, late))
        (_, _, _, _, _, mean, worst), run = self.analyse(recording)
        # A pulse shows in the first frame after it: up to a frame later.
        self.assertGreaterEqual(float(mean), 120, run.stderr)
        self.assertLessEqual(float(mean), 120 + 1000 / FPS, run.stderr)
        self.assertLessEqual(float(worst), 120 + 1000 / FPS + 1, run.stderr)
        # Every beat from the second on (the first comes with the first
        # picture) up to 46.5 s: 22 of them.
        self.assertIn("22 beats heard", run.stderr)
        self.assertIn("22 paired", run.stderr)
        # The recorder's own lag is taken off.
        (_, _, _, _, _, mean, _), run = self.analyse(recording, "--calibration-ms", "120")
        self.assertLessEqual(abs(float(mean)), 1000 / FPS, run.stderr)

    def test_too_few_beats_give_no_picture_figure(self):
        lead, late = 1.0, 0.0
        sound = np.concatenate([silence(lead), self.music_between(0, 20), silence(0.5)])
        (_, _, _, _, _, mean, worst), run = self.analyse(
            self.record(sound, self.pulsing_scene(lead, late)))
        self.assertEqual((mean, worst), ("na", "na"))
        self.assertIn("fewer than 20 beats", run.stderr)

    def test_calibration_measures_how_far_the_screen_lags_the_sound(self):
        # Each click and its flash happened together (the events say so);
        # the recording shows the flash 50 ms after the click, on a frame.
        flash_frames = [45 + 31 * k for k in range(12)]
        clicks = [k / FPS - 0.050 for k in flash_frames]
        sound = silence(flash_frames[-1] / FPS + 1)
        burst = 0.6 * np.sin(2 * np.pi * 2000 * np.arange(int(0.005 * RATE)) / RATE)
        for at in clicks:
            start = int(round(at * RATE))
            sound[start:start + len(burst)] = burst

        def frame(t):
            lit = any(k / FPS <= t + 1e-6 < k / FPS + 0.15 for k in flash_frames)
            return np.full((HEIGHT, WIDTH, 3), 255 if lit else 0, np.uint8)
        recording = self.record(sound, frame)
        events = os.path.join(self.work.name, "events.txt")
        with open(events, "w") as out:
            for at in clicks:
                out.write(f"{int(at * 1e6)} {int(at * 1e6)}\n")
        run = subprocess.run([sys.executable, SCRIPT, "calibrate", "--recording", recording,
                              "--events", events], stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                             text=True)
        self.assertEqual(run.returncode, 0, run.stderr)
        self.assertAlmostEqual(float(run.stdout), 50, delta=2)


if __name__ == "__main__":
    unittest.main()
