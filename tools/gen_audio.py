"""Synthesises every sound under content/Audio/ as 16-bit mono 22050 Hz WAV:
four background loops (BG1..BG4: chords, arpeggios and a soft bass, each a
whole number of bars so the file loops seamlessly; note tails that run past
the end are wrapped onto the start) and the short effects (TouchBut, GetObj,
Tobj1, Tobj2, Camera, KickStart, KickFX, Win, Die). Voices are additive sines
with exponential envelopes; noise comes from a fixed-seed generator, so every
run writes identical files. Levels are kept low (loops quieter than effects).
Standard library only (wave/struct/math).
"""

import math
import os
import random
import struct
import wave

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "content", "Audio")
RATE = 22050
TAU = 2 * math.pi


def midi(n):
    return 440.0 * 2 ** ((n - 69) / 12)


NOTE = {"C": 0, "D": 2, "E": 4, "F": 5, "G": 7, "A": 9, "B": 11}


def n(name):
    """'C4', 'F#3', 'Bb5' -> MIDI number."""
    k = NOTE[name[0]]
    rest = name[1:]
    if rest[0] == "#":
        k, rest = k + 1, rest[1:]
    elif rest[0] == "b":
        k, rest = k - 1, rest[1:]
    return 12 * (int(rest) + 1) + k


class Track:
    """Float mix buffer; loop=True wraps anything written past the end."""

    def __init__(self, seconds, loop=False):
        self.len = int(round(seconds * RATE))
        self.buf = [0.0] * self.len
        self.loop = loop

    def add(self, start_s, samples):
        i0 = int(round(start_s * RATE))
        for k, v in enumerate(samples):
            i = i0 + k
            if self.loop:
                i %= self.len
            elif i >= self.len:
                break
            self.buf[i] += v

    def write(self, name, peak):
        m = max(1e-9, max(abs(v) for v in self.buf))
        g = peak / m
        os.makedirs(ROOT, exist_ok=True)
        with wave.open(os.path.join(ROOT, name + ".wav"), "wb") as w:
            w.setnchannels(1)
            w.setsampwidth(2)
            w.setframerate(RATE)
            w.writeframes(b"".join(struct.pack("<h", int(round(v * g * 32767)))
                                   for v in self.buf))


def tone(freq, dur, partials=(1.0,), attack=0.01, decay=3.0, release=0.05,
         vibrato=0.0, glide_to=None):
    """One note: additive partials, linear attack, exponential decay, release fade."""
    count = int(dur * RATE)
    out = []
    phase = 0.0
    for i in range(count):
        t = i / RATE
        f = freq if glide_to is None else freq * (glide_to / freq) ** (t / dur)
        if vibrato:
            f *= 1 + vibrato * math.sin(TAU * 5.5 * t)
        phase += TAU * f / RATE
        s = sum(a * math.sin(phase * (h + 1)) for h, a in enumerate(partials))
        env = min(1.0, t / attack) if attack > 0 else 1.0
        env *= math.exp(-decay * t)
        left = dur - t
        if left < release:
            env *= left / release
        out.append(s * env)
    return out


def noise(dur, seed, lowpass=1.0, attack=0.002, decay=20.0, sweep=None):
    """Filtered white noise; sweep(t)->cutoff coefficient overrides lowpass."""
    rng = random.Random(seed)
    count = int(dur * RATE)
    out, y = [], 0.0
    for i in range(count):
        t = i / RATE
        a = sweep(t) if sweep else lowpass
        y += a * (rng.uniform(-1, 1) - y)
        env = min(1.0, t / attack) * math.exp(-decay * t)
        left = dur - t
        if left < 0.01:
            env *= left / 0.01
        out.append(y * env)
    return out


PLUCK = (1.0, 0.35, 0.12, 0.05)
PAD = (1.0, 0.2, 0.08)
KEYS = (1.0, 0.5, 0.18, 0.1, 0.04)
BRASS = (1.0, 0.7, 0.5, 0.35, 0.22, 0.12)


def chord_loop(name, bpm, beats, chords, pattern, step, bass_oct=2, peak=0.35,
               pluck=PLUCK, drums=False, seed=1):
    """chords: list of note-name lists, one per equal slice of the loop."""
    beat = 60.0 / bpm
    total = beats * beat
    tr = Track(total, loop=True)
    span = total / len(chords)
    for ci, ch in enumerate(chords):
        t0 = ci * span
        for note in ch:
            tr.add(t0, [v * 0.18 for v in tone(midi(n(note)), span + 0.4, PAD,
                                              attack=0.25, decay=0.6, release=0.4)])
        root = n(ch[0]) % 12 + 12 * (bass_oct + 1)
        for b in range(int(round(span / beat))):
            tr.add(t0 + b * beat, [v * 0.45 for v in tone(midi(root), beat * 0.9, (1.0, 0.25),
                                                         attack=0.01, decay=3.0, release=0.08)])
        steps = int(round(span / step))
        for s in range(steps):
            idx = pattern[s % len(pattern)]
            if idx is None:
                continue
            note = n(ch[idx % len(ch)]) + 12 * (idx // len(ch)) + 12
            tr.add(t0 + s * step, [v * 0.22 for v in tone(midi(note), step * 2.5, pluck,
                                                         attack=0.004, decay=6.0,
                                                         release=0.05)])
    if drums:
        for b in range(beats):
            tr.add(b * beat, [v * 0.5 for v in tone(60, 0.22, (1.0,), attack=0.002,
                                                    decay=18, glide_to=38)])
            tr.add(b * beat + beat / 2, [v * 0.12 for v in noise(0.06, seed + b, 0.9,
                                                                 decay=60)])
    tr.write(name, peak)


def backgrounds():
    # Bright pop: C G Am F, eighth-note arpeggio, 2 bars at 120 bpm (4 s).
    chord_loop("BG1", 120, 8, [["C4", "E4", "G4"], ["G3", "B3", "D4"],
                               ["A3", "C4", "E4"], ["F3", "A3", "C4"]],
               [0, 1, 2, 3, 2, 1], 0.25, seed=11)
    # Minor groove: Am F C G, sixteenth arpeggio, 2 bars at 100 bpm (4.8 s).
    chord_loop("BG2", 100, 8, [["A3", "C4", "E4"], ["F3", "A3", "C4"],
                               ["C4", "E4", "G4"], ["G3", "B3", "D4"]],
               [0, 2, 1, 3, 2, 4, 3, 1], 0.15, seed=22)
    # Lounge keys: Dmaj7 Bm7 Em7 A7, sparse, 2 bars at 90 bpm (5.33 s).
    chord_loop("BG3", 90, 8, [["D4", "F#4", "A4", "C#5"], ["B3", "D4", "F#4", "A4"],
                              ["E4", "G4", "B4", "D5"], ["A3", "C#4", "E4", "G4"]],
               [0, None, 2, 3, None, 1, 4, None], 1 / 3, pluck=KEYS, seed=33)
    # Runway beat: F Dm Bb C with kick and hats, 2 bars at 112 bpm (4.29 s).
    chord_loop("BG4", 112, 8, [["F3", "A3", "C4"], ["D3", "F3", "A3"],
                               ["Bb3", "D4", "F4"], ["C4", "E4", "G4"]],
               [0, 1, 2, 1, 3, 2, 1, 2], 60 / 112 / 2, drums=True, seed=44)


def effects():
    tr = Track(0.06)
    tr.add(0, tone(1500, 0.05, (1.0, 0.3), attack=0.001, decay=70))
    tr.add(0, [v * 0.4 for v in noise(0.02, 1, 0.7, decay=200)])
    tr.write("TouchBut", 0.5)

    tr = Track(0.7)
    for i, note in enumerate(["C6", "E6", "G6", "C7", "E7", "G7"]):
        tr.add(i * 0.05, tone(midi(n(note)), 0.4, (1.0, 0.3, 0.1), attack=0.003, decay=9))
    rng = random.Random(5)
    for i in range(10):
        tr.add(0.1 + i * 0.045, [v * 0.3 for v in tone(rng.uniform(2600, 4200), 0.12,
                                                       attack=0.002, decay=30)])
    tr.write("GetObj", 0.55)

    tr = Track(0.5)
    tr.add(0.0, tone(midi(n("E5")), 0.18, KEYS, attack=0.004, decay=8))
    tr.add(0.11, tone(midi(n("A5")), 0.38, KEYS, attack=0.004, decay=6))
    tr.write("Tobj1", 0.6)

    tr = Track(0.6)
    for i, note in enumerate(["C5", "E5", "G5"]):
        tr.add(i * 0.08, tone(midi(n(note)), 0.45 - i * 0.05, (1.0, 0.0, 0.3, 0.0, 0.1),
                              attack=0.003, decay=7))
    tr.add(0.16, [v * 0.5 for v in tone(midi(n("C6")), 0.4, (1.0, 0.2), attack=0.003, decay=8)])
    tr.write("Tobj2", 0.6)

    tr = Track(0.25)
    tr.add(0.0, noise(0.05, 7, 0.6, decay=90))
    tr.add(0.0, [v * 0.5 for v in tone(2200, 0.03, attack=0.001, decay=150)])
    tr.add(0.09, noise(0.08, 8, 0.45, decay=60))
    tr.add(0.09, [v * 0.4 for v in tone(1600, 0.04, attack=0.001, decay=120)])
    tr.write("Camera", 0.6)

    tr = Track(0.65)
    tr.add(0.0, noise(0.65, 9, attack=0.25, decay=4,
                      sweep=lambda t: 0.03 + 0.3 * math.sin(math.pi * min(1.0, t / 0.6))))
    tr.write("KickStart", 0.55)

    tr = Track(0.4)
    tr.add(0.0, tone(120, 0.38, (1.0, 0.15), attack=0.002, decay=9, glide_to=42))
    tr.add(0.0, [v * 0.35 for v in noise(0.05, 10, 0.5, decay=80)])
    tr.write("KickFX", 0.7)

    tr = Track(1.55)
    for i, note in enumerate(["C5", "E5", "G5"]):
        tr.add(i * 0.12, tone(midi(n(note)), 0.2, BRASS, attack=0.015, decay=3))
    tr.add(0.36, tone(midi(n("G5")), 0.2, BRASS, attack=0.015, decay=3))
    for note in ["C5", "E5", "G5", "C6"]:
        tr.add(0.55, [v * 0.5 for v in tone(midi(n(note)), 1.0, BRASS, attack=0.02,
                                            decay=1.6, release=0.3, vibrato=0.004)])
    tr.add(0.55, [v * 0.6 for v in tone(midi(n("C3")), 1.0, (1.0, 0.3), attack=0.02,
                                        decay=2.0, release=0.3)])
    tr.write("Win", 0.6)

    tr = Track(1.05)
    for i, note in enumerate(["G4", "F#4", "F4"]):
        tr.add(i * 0.22, tone(midi(n(note)), 0.24, BRASS, attack=0.02, decay=3,
                              vibrato=0.01))
    tr.add(0.66, tone(midi(n("E4")), 0.38, BRASS, attack=0.02, decay=2,
                      glide_to=midi(n("C4")), vibrato=0.015, release=0.15))
    tr.write("Die", 0.55)


def main():
    backgrounds()
    effects()


if __name__ == "__main__":
    main()
