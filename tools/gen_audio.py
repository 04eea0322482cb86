"""Synthesises every sound under content/Audio/ and writes it as Ogg Vorbis (mono, encoded with
oggenc from vorbis-tools): four background tracks of 30-60 s at 16 kHz (BG1..BG4, each an
arranged piece with sections, melody, chords, bass and drums, a whole number of bars so that it
loops: note tails that run past the end are wrapped onto the start) and the short effects at
22050 Hz (TouchBut, GetObj, Tobj1, Tobj2, Camera, KickStart, KickFX, Win, Die). Voices are
additive sines with exponential envelopes; noise comes from fixed-seed generators and the encoder
is given a fixed stream serial, so every run writes identical files. Levels are kept low (the
music quieter than the effects).

Each track's loop is checked on what the game will decode (oggdec): across the end and the start
the waveform and its slope must change no more than they do inside the track, or nothing is
written. Needs /usr/bin/oggenc and /usr/bin/oggdec (Debian's vorbis-tools).
"""

import math
import os
import random
import subprocess
import sys
import tempfile
import wave
from array import array

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "content", "Audio")
RATE = 22050  # the effects
# The music: Vorbis spends its few bits on what is under 8 kHz, where the tracks are.
MUSIC_RATE = 16000
TAU = 2 * math.pi
# oggenc's quality (-1 .. 10): the tracks are most of the page's download.
QUALITY = "-1"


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

    def __init__(self, seconds, loop=False, rate=RATE):
        self.rate = rate
        self.len = int(round(seconds * rate))
        self.buf = [0.0] * self.len
        self.loop = loop

    def add(self, start_s, samples, gain=1.0):
        i0 = int(round(start_s * self.rate))
        if gain != 1.0:
            samples = [v * gain for v in samples]
        while samples:
            if self.loop:
                i0 %= self.len
            elif i0 >= self.len:
                return
            part = samples[:self.len - i0]
            self.buf[i0:i0 + len(part)] = [a + b for a, b in zip(self.buf[i0:i0 + len(part)], part)]
            samples = samples[len(part):] if self.loop else []
            i0 += len(part)

    def pcm(self, peak):
        m = max(1e-9, max(abs(v) for v in self.buf))
        g = peak / m * 32767
        return array("h", (int(round(v * g)) for v in self.buf))


def encode(name, pcm, serial, rate=RATE, loop=False):
    """Writes content/Audio/NAME.ogg from 16-bit samples; a looping track must loop cleanly."""
    os.makedirs(ROOT, exist_ok=True)
    with tempfile.TemporaryDirectory() as folder:
        source = os.path.join(folder, name + ".wav")
        with wave.open(source, "wb") as w:
            w.setnchannels(1)
            w.setsampwidth(2)
            w.setframerate(rate)
            w.writeframes(pcm.tobytes())
        encoded = os.path.join(folder, name + ".ogg")
        subprocess.run(["/usr/bin/oggenc", "-Q", "-q", QUALITY, "--serial", str(serial),
                        "-o", encoded, source], check=True)
        decoded = os.path.join(folder, name + ".decoded.wav")
        subprocess.run(["/usr/bin/oggdec", "-Q", "-o", decoded, encoded], check=True)
        with wave.open(decoded, "rb") as w:
            frames = array("h", w.readframes(w.getnframes()))
        if len(frames) != len(pcm):
            sys.exit(f"gen_audio: {name}: decodes to {len(frames)} samples, not {len(pcm)}")
        if loop:
            check_loop(name, frames, rate)
        with open(encoded, "rb") as f:
            data = f.read()
    with open(os.path.join(ROOT, name + ".ogg"), "wb") as out:
        out.write(data)


def loop_seam(samples):
    """How much the waveform (first difference) and its slope (second difference) change across
    the loop point, each as a multiple of the largest change that 99.9% of the track stays under
    (above 1: the seam clicks)."""
    x = samples
    size = len(x)
    steps = sorted(abs(x[i + 1] - x[i]) for i in range(size - 1))
    bends = sorted(abs(x[i + 1] - 2 * x[i] + x[i - 1]) for i in range(1, size - 1))
    step_limit = max(1, steps[int(0.999 * (len(steps) - 1))])
    bend_limit = max(1, bends[int(0.999 * (len(bends) - 1))])
    step = abs(x[0] - x[-1])
    bend = max(abs(x[0] - 2 * x[-1] + x[-2]), abs(x[1] - 2 * x[0] + x[-1]))
    return step / step_limit, bend / bend_limit


def check_loop(name, samples, rate):
    step, bend = loop_seam(samples)
    if step > 1 or bend > 1:
        sys.exit(f"gen_audio: {name}: the loop point clicks (step {step:.2f}, slope {bend:.2f} "
                 "of the track's own largest changes)")
    print(f"gen_audio: {name}: {len(samples) / rate:.1f} s, loop seam step {step:.2f}, "
          f"slope {bend:.2f}")


_tones = {}


def tone(freq, dur, partials=(1.0,), attack=0.01, decay=3.0, release=0.05,
         vibrato=0.0, glide_to=None, rate=RATE):
    """One note: additive partials, linear attack, exponential decay, release fade. Kept, as
    the tracks play the same notes many times."""
    key = (freq, dur, partials, attack, decay, release, vibrato, glide_to, rate)
    if key in _tones:
        return _tones[key]
    count = int(dur * rate)
    out = []
    phase = 0.0
    for i in range(count):
        t = i / rate
        f = freq if glide_to is None else freq * (glide_to / freq) ** (t / dur)
        if vibrato:
            f *= 1 + vibrato * math.sin(TAU * 5.5 * t)
        phase += TAU * f / rate
        s = sum(a * math.sin(phase * (h + 1)) for h, a in enumerate(partials))
        env = min(1.0, t / attack) if attack > 0 else 1.0
        env *= math.exp(-decay * t)
        left = dur - t
        if left < release:
            env *= left / release
        out.append(s * env)
    _tones[key] = out
    return out


def noise(dur, seed, lowpass=1.0, attack=0.002, decay=20.0, sweep=None, highpass=False,
          rate=RATE):
    """Filtered white noise; sweep(t)->cutoff coefficient overrides lowpass; highpass keeps what
    the low-pass takes out (hats)."""
    rng = random.Random(seed)
    count = int(dur * rate)
    out, y = [], 0.0
    for i in range(count):
        t = i / rate
        a = sweep(t) if sweep else lowpass
        x = rng.uniform(-1, 1)
        y += a * (x - y)
        env = min(1.0, t / attack) * math.exp(-decay * t)
        left = dur - t
        if left < 0.01:
            env *= left / 0.01
        out.append((x - y if highpass else y) * env)
    return out


PLUCK = (1.0, 0.35, 0.12, 0.05)
PAD = (1.0, 0.2, 0.08)
KEYS = (1.0, 0.5, 0.18, 0.1, 0.04)
BRASS = (1.0, 0.7, 0.5, 0.35, 0.22, 0.12)
BELL = (1.0, 0.0, 0.45, 0.0, 0.2, 0.0, 0.08)
BASS = (1.0, 0.45, 0.2, 0.08)

# --- the background tracks ---------------------------------------------------------------------
#
# A piece is a list of sections; a section has its chords (one a bar), its melody (note names and
# lengths in beats, one string a bar, "-" a rest) and how full it is: which parts play (pad,
# arp, bass, drums) and the drum pattern. Bars are four beats.


def bars(*lines):
    """'E5 .5 G5 .5 G5 1 ...' per bar -> [[(note or None, beats), ...], ...]; checks each bar has
    four beats."""
    out = []
    for line in lines:
        words = line.split()
        notes = [(None if words[i] == "-" else words[i], float(words[i + 1]))
                 for i in range(0, len(words), 2)]
        if abs(sum(b for _, b in notes) - 4) > 1e-6:
            sys.exit(f"gen_audio: a bar of {sum(b for _, b in notes)} beats: {line}")
        out.append(notes)
    return out


def chord_notes(name, octave=4):
    """'Am', 'F', 'Dmaj7', 'Bm7', 'A7', 'F#m7', 'G#dim' -> note numbers from `octave`."""
    root = name[0] + (name[1] if len(name) > 1 and name[1] in "#b" else "")
    quality = name[len(root):]
    base = n(root + str(octave))
    shapes = {"": (0, 4, 7), "m": (0, 3, 7), "7": (0, 4, 7, 10), "m7": (0, 3, 7, 10),
              "maj7": (0, 4, 7, 11), "sus4": (0, 5, 7), "dim": (0, 3, 6)}
    return [base + i for i in shapes[quality]]


class Piece:
    def __init__(self, bpm, sections, lead, seed, swing=0.0):
        self.beat = 60.0 / bpm
        self.sections = sections
        self.lead = lead
        self.seed = seed
        self.swing = swing  # off-beat eighths late by this fraction of a beat
        self.bars = sum(len(s["chords"]) for s in sections)

    def seconds(self):
        return self.bars * 4 * self.beat

    def at(self, bar, beat):
        """Seconds of `beat` (0..4) in `bar`, with the swing on off-beat eighths."""
        whole = math.floor(beat + 1e-9)
        if self.swing and abs(beat - whole - 0.5) < 1e-6:
            beat += self.swing
        return (bar * 4 + beat) * self.beat

    @staticmethod
    def tone(*args, **kwargs):
        return tone(*args, rate=MUSIC_RATE, **kwargs)

    @staticmethod
    def noise(*args, **kwargs):
        return noise(*args, rate=MUSIC_RATE, **kwargs)

    def render(self):
        tr = Track(self.seconds(), loop=True, rate=MUSIC_RATE)
        rng = random.Random(self.seed)
        beat = self.beat
        bar = 0
        for section in self.sections:
            parts = section["parts"]
            melody = section.get("melody") or []
            for k, name in enumerate(section["chords"]):
                notes = chord_notes(name)
                if "pad" in parts:
                    for m in notes:
                        tr.add(self.at(bar, 0), self.tone(midi(m), 4 * beat + 0.3, PAD, attack=0.3,
                                                     decay=0.5, release=0.3), 0.07)
                if "arp" in parts:
                    pattern = section.get("arp", (0, 1, 2, 1, 3, 2, 1, 2))
                    for s, idx in enumerate(pattern):
                        if idx is None:
                            continue
                        m = notes[idx % len(notes)] + 12 * (idx // len(notes)) + 12
                        tr.add(self.at(bar, s * 4 / len(pattern)),
                               self.tone(midi(m), beat * 1.2, PLUCK, attack=0.004, decay=7.0), 0.07)
                if "bass" in parts:
                    root = notes[0] % 12 + 36
                    fifth = root + 7
                    for b, (m, length) in enumerate(section.get("bass", [(0, 1)] * 4)):
                        pitch = root if m == 0 else fifth if m == 7 else root + m
                        starts = sum(x[1] for x in section.get("bass", [(0, 1)] * 4)[:b])
                        tr.add(self.at(bar, starts),
                               self.tone(midi(pitch), length * beat * 0.9, BASS, attack=0.006,
                                    decay=2.5, release=0.06), 0.22)
                if "drums" in parts:
                    self.drums(tr, bar, section.get("drums", "basic"), rng)
                if k < len(melody):
                    start = 0.0
                    for note, length in melody[k]:
                        if note:
                            voice, gain, vib = self.lead
                            tr.add(self.at(bar, start),
                                   self.tone(midi(n(note)), length * beat * 0.92, voice,
                                        attack=0.012, decay=1.8 / max(length, 0.5),
                                        release=0.08, vibrato=vib if length >= 1 else 0.0),
                                   gain)
                        start += length
                bar += 1
        return tr

    def drums(self, tr, bar, style, rng):
        kick = self.tone(62, 0.24, (1.0,), attack=0.002, decay=16, glide_to=40)
        snare_body = self.tone(185, 0.12, (1.0, 0.5), attack=0.001, decay=30)
        hats = {"basic": 8, "four": 16, "soft": 8, "half": 4}[style]
        kicks = {"basic": (0, 2, 2.5), "four": (0, 1, 2, 3), "soft": (0, 2), "half": (0,)}[style]
        snares = {"basic": (1, 3), "four": (1, 3), "soft": (3,), "half": (2,)}[style]
        loud = 0.6 if style == "soft" else 1.0
        for b in kicks:
            tr.add(self.at(bar, b), kick, 0.45 * loud)
        for b in snares:
            tr.add(self.at(bar, b), snare_body, 0.12 * loud)
            tr.add(self.at(bar, b), self.noise(0.16, rng.randrange(1 << 30), 0.55, decay=22),
                   0.2 * loud)
        for h in range(hats):
            accent = 1.0 if h % 2 == 0 else 0.6
            tr.add(self.at(bar, h * 4 / hats),
                   self.noise(0.045, rng.randrange(1 << 30), 0.35, decay=70, highpass=True),
                   0.06 * accent * loud)


def backgrounds():
    # Bright pop, C major, 120 bpm: intro, verse, chorus (18 bars, 36 s).
    bg1 = Piece(120, [
        {"chords": ["C", "G"], "parts": {"arp", "pad"}},
        {"chords": ["C", "G", "Am", "F", "C", "G", "F", "G"], "parts": {"arp", "bass", "drums"},
         "drums": "half", "melody": bars(
             "E5 .5 G5 .5 G5 1 E5 .5 D5 .5 C5 1", "D5 1 B4 .5 D5 .5 G5 2",
             "C5 .5 E5 .5 A5 1 G5 .5 E5 .5 C5 1", "A4 .5 C5 .5 F5 1.5 E5 .5 D5 1",
             "E5 .5 G5 .5 C6 1 B5 .5 A5 .5 G5 1", "D5 1 G5 .5 F5 .5 D5 1 B4 1",
             "C5 .5 F5 .5 A5 1 G5 .5 F5 .5 E5 1", "D5 1.5 E5 .5 D5 1 - 1")},
        {"chords": ["F", "G", "Em", "Am", "F", "G", "C", "C"],
         "parts": {"arp", "bass", "drums", "pad"}, "drums": "basic", "melody": bars(
             "A5 1 A5 .5 G5 .5 F5 1 C5 1", "B5 1 B5 .5 A5 .5 G5 1 D5 1",
             "G5 .5 G5 .5 B5 1 A5 .5 G5 .5 E5 1", "A5 1.5 G5 .5 E5 1 C5 1",
             "F5 .5 A5 .5 C6 1 A5 .5 F5 .5 C5 1", "D5 .5 G5 .5 B5 1 A5 .5 G5 .5 D5 1",
             "E5 1 G5 1 C6 2", "- 2 G5 .5 A5 .5 B5 1")},
    ], lead=(KEYS, 0.2, 0.004), seed=11)
    # Minor groove, A minor, 100 bpm, swung: verse and chorus (16 bars, 38.4 s).
    bg2 = Piece(100, [
        {"chords": ["Am", "F", "C", "G", "Am", "F", "E", "E"], "parts": {"arp", "bass", "drums"},
         "arp": (0, 2, 1, 3, 2, 4, 3, 1), "drums": "soft",
         "bass": [(0, 1.5), (0, 0.5), (7, 1), (0, 1)], "melody": bars(
             "A4 .5 C5 .5 E5 .75 D5 .25 C5 1 B4 .5 A4 .5", "C5 1.5 A4 .5 F4 1 A4 1",
             "G4 .5 C5 .5 E5 1 G5 .75 E5 .25 D5 1", "D5 1 B4 .5 G4 .5 B4 1 D5 1",
             "E5 .5 A5 .5 G5 .5 E5 .5 C5 1 E5 1", "F5 1 E5 .5 D5 .5 C5 1 A4 1",
             "G#4 1 B4 1 E5 1 D5 1", "B4 2 - 2")},
        {"chords": ["Dm", "Am", "F", "C", "Dm", "Am", "E", "Am"],
         "parts": {"arp", "bass", "drums", "pad"}, "arp": (0, 2, 1, 3, 2, 4, 3, 1),
         "drums": "basic", "bass": [(0, 1.5), (0, 0.5), (7, 1), (0, 1)], "melody": bars(
             "F5 1 E5 .5 D5 .5 A4 1 D5 1", "E5 1 C5 .5 A4 .5 E5 2",
             "A5 .5 G5 .5 F5 .5 E5 .5 F5 1 C5 1", "E5 .5 D5 .5 C5 1 G4 1 C5 1",
             "D5 .5 F5 .5 A5 1 G5 .5 F5 .5 D5 1", "C5 .5 E5 .5 A5 1.5 G5 .5 E5 1",
             "B4 .5 D5 .5 G#5 1 B5 1 G#5 1", "A5 3 - 1")},
    ], lead=(PLUCK, 0.22, 0.0), seed=22, swing=0.12)
    # Lounge keys, D major sevenths, 90 bpm, swung (12 bars, 32 s).
    bg3 = Piece(90, [
        {"chords": ["Dmaj7", "Bm7", "Em7", "A7", "Dmaj7", "Bm7", "Gmaj7", "A7"],
         "parts": {"pad", "bass", "drums", "arp"}, "arp": (0, None, 2, 3, None, 1, 4, None),
         "drums": "soft", "bass": [(0, 2), (7, 1.5), (0, 0.5)], "melody": bars(
             "F#5 1.5 E5 .5 D5 1 A4 1", "B4 .5 D5 .5 F#5 1 E5 2",
             "G5 1 F#5 .5 E5 .5 D5 1 B4 1", "C#5 1 E5 1 G5 1.5 - .5",
             "A5 1 F#5 .5 D5 .5 C#5 1 D5 1", "F#5 1.5 D5 .5 B4 2",
             "B4 .5 D5 .5 F#5 1 A5 1 G5 1", "E5 3 - 1")},
        {"chords": ["F#m7", "Bm7", "Em7", "A7"], "parts": {"pad", "bass", "drums", "arp"},
         "arp": (0, None, 2, 3, None, 1, 4, None), "drums": "basic",
         "bass": [(0, 2), (7, 1.5), (0, 0.5)], "melody": bars(
             "C#5 1 E5 .5 A5 .5 G#5 1 E5 1", "D5 1 F#5 1 B5 1 A5 1",
             "G5 .5 F#5 .5 E5 1 D5 .5 B4 .5 G4 1", "A4 1 C#5 1 E5 1 G5 1")},
    ], lead=(BELL, 0.2, 0.003), seed=33, swing=0.15)
    # Runway beat, F major, 112 bpm, four on the floor: hook and chorus (16 bars, 34.3 s).
    bg4 = Piece(112, [
        {"chords": ["F", "Dm", "Bb", "C", "F", "Dm", "Bb", "C"],
         "parts": {"arp", "bass", "drums"}, "drums": "four",
         "bass": [(0, .5), (0, .5), (12, .5), (0, .5), (0, .5), (7, .5), (12, .5), (7, .5)],
         "melody": bars(
             "C5 .5 F5 .5 - .5 F5 .5 A5 .75 G5 .25 F5 1", "D5 .5 F5 .5 - .5 A5 .5 G5 1 F5 1",
             "F5 .5 D5 .5 - .5 Bb4 .5 D5 1 F5 1", "E5 1 G5 .5 E5 .5 C5 2",
             "C5 .5 F5 .5 - .5 F5 .5 A5 .75 G5 .25 F5 1", "D5 .5 F5 .5 - .5 A5 .5 G5 1 F5 1",
             "F5 .5 D5 .5 - .5 Bb4 .5 D5 1 F5 1", "G5 1 E5 1 C5 .5 D5 .5 E5 1")},
        {"chords": ["Bb", "C", "Am", "Dm", "Bb", "C", "F", "F"],
         "parts": {"arp", "bass", "drums", "pad"}, "drums": "four",
         "bass": [(0, .5), (0, .5), (12, .5), (0, .5), (0, .5), (7, .5), (12, .5), (7, .5)],
         "melody": bars(
             "D5 1 F5 1 Bb5 1.5 A5 .5", "G5 1 E5 1 C5 2", "A5 .5 G5 .5 E5 1 C5 1 E5 1",
             "F5 1.5 E5 .5 D5 2", "Bb4 .5 D5 .5 F5 1 Bb5 1 A5 1",
             "G5 .5 A5 .5 G5 1 E5 1 C5 1", "A5 1 G5 .5 F5 .5 C5 1 F5 1", "F5 2 - 2")},
    ], lead=(BRASS, 0.16, 0.004), seed=44)
    for serial, (name, piece) in enumerate((("BG1", bg1), ("BG2", bg2), ("BG3", bg3),
                                            ("BG4", bg4)), start=1):
        encode(name, piece.render().pcm(0.35), serial, MUSIC_RATE, loop=True)


_serial = [100]


def write(name, track, peak):
    _serial[0] += 1
    encode(name, track.pcm(peak), _serial[0])


def effects():
    tr = Track(0.06)
    tr.add(0, tone(1500, 0.05, (1.0, 0.3), attack=0.001, decay=70))
    tr.add(0, [v * 0.4 for v in noise(0.02, 1, 0.7, decay=200)])
    write("TouchBut", tr, 0.5)

    tr = Track(0.7)
    for i, note in enumerate(["C6", "E6", "G6", "C7", "E7", "G7"]):
        tr.add(i * 0.05, tone(midi(n(note)), 0.4, (1.0, 0.3, 0.1), attack=0.003, decay=9))
    rng = random.Random(5)
    for i in range(10):
        tr.add(0.1 + i * 0.045, [v * 0.3 for v in tone(rng.uniform(2600, 4200), 0.12,
                                                       attack=0.002, decay=30)])
    write("GetObj", tr, 0.55)

    tr = Track(0.5)
    tr.add(0.0, tone(midi(n("E5")), 0.18, KEYS, attack=0.004, decay=8))
    tr.add(0.11, tone(midi(n("A5")), 0.38, KEYS, attack=0.004, decay=6))
    write("Tobj1", tr, 0.6)

    tr = Track(0.6)
    for i, note in enumerate(["C5", "E5", "G5"]):
        tr.add(i * 0.08, tone(midi(n(note)), 0.45 - i * 0.05, (1.0, 0.0, 0.3, 0.0, 0.1),
                              attack=0.003, decay=7))
    tr.add(0.16, [v * 0.5 for v in tone(midi(n("C6")), 0.4, (1.0, 0.2), attack=0.003, decay=8)])
    write("Tobj2", tr, 0.6)

    tr = Track(0.25)
    tr.add(0.0, noise(0.05, 7, 0.6, decay=90))
    tr.add(0.0, [v * 0.5 for v in tone(2200, 0.03, attack=0.001, decay=150)])
    tr.add(0.09, noise(0.08, 8, 0.45, decay=60))
    tr.add(0.09, [v * 0.4 for v in tone(1600, 0.04, attack=0.001, decay=120)])
    write("Camera", tr, 0.6)

    tr = Track(0.65)
    tr.add(0.0, noise(0.65, 9, attack=0.25, decay=4,
                      sweep=lambda t: 0.03 + 0.3 * math.sin(math.pi * min(1.0, t / 0.6))))
    write("KickStart", tr, 0.55)

    tr = Track(0.4)
    tr.add(0.0, tone(120, 0.38, (1.0, 0.15), attack=0.002, decay=9, glide_to=42))
    tr.add(0.0, [v * 0.35 for v in noise(0.05, 10, 0.5, decay=80)])
    write("KickFX", tr, 0.7)

    tr = Track(1.55)
    for i, note in enumerate(["C5", "E5", "G5"]):
        tr.add(i * 0.12, tone(midi(n(note)), 0.2, BRASS, attack=0.015, decay=3))
    tr.add(0.36, tone(midi(n("G5")), 0.2, BRASS, attack=0.015, decay=3))
    for note in ["C5", "E5", "G5", "C6"]:
        tr.add(0.55, [v * 0.5 for v in tone(midi(n(note)), 1.0, BRASS, attack=0.02,
                                            decay=1.6, release=0.3, vibrato=0.004)])
    tr.add(0.55, [v * 0.6 for v in tone(midi(n("C3")), 1.0, (1.0, 0.3), attack=0.02,
                                        decay=2.0, release=0.3)])
    write("Win", tr, 0.6)

    tr = Track(1.05)
    for i, note in enumerate(["G4", "F#4", "F4"]):
        tr.add(i * 0.22, tone(midi(n(note)), 0.24, BRASS, attack=0.02, decay=3,
                              vibrato=0.01))
    tr.add(0.66, tone(midi(n("E4")), 0.38, BRASS, attack=0.02, decay=2,
                      glide_to=midi(n("C4")), vibrato=0.015, release=0.15))
    write("Die", tr, 0.55)


def main():
    backgrounds()
    effects()
    # Sounds of an earlier format are gone: the game reads only the .ogg files.
    for stale in os.listdir(ROOT):
        if stale.endswith(".wav"):
            os.remove(os.path.join(ROOT, stale))


if __name__ == "__main__":
    main()
