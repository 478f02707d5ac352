#!/usr/bin/env python3
"""Synthesises the local account service's sound effects and music loop and encodes them as MP3.

Everything is computed here from sine waves, envelopes and seeded noise, so the output is the
same on every run; lame (a Debian package) encodes it. Writes sfx/ and music/ beside this script
and the short tone that the audio tests loop. Run from anywhere: python3 tools/sounds/make_sounds.py
"""

import math
import os
import random
import struct
import subprocess
import tempfile
import wave

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.normpath(os.path.join(HERE, "..", ".."))
RATE = 44100


def silence(seconds):
    return [0.0] * int(RATE * seconds)


def mix(target, source, at=0.0, gain=1.0):
    start = int(at * RATE)
    if len(target) < start + len(source):
        target.extend([0.0] * (start + len(source) - len(target)))
    for i, s in enumerate(source):
        target[start + i] += s * gain
    return target


def tone(freq, seconds, decay=0.0, shape="sine", attack=0.002, freq_end=None):
    """A note with a short attack and an exponential decay (per second); the pitch may glide."""
    out = []
    phase = 0.0
    n = int(RATE * seconds)
    for i in range(n):
        t = i / RATE
        f = freq if freq_end is None else freq + (freq_end - freq) * i / n
        phase += 2 * math.pi * f / RATE
        if shape == "sine":
            v = math.sin(phase)
        elif shape == "triangle":
            v = 2 / math.pi * math.asin(math.sin(phase))
        else:  # soft square: a few odd harmonics
            v = math.sin(phase) + math.sin(3 * phase) / 3 + math.sin(5 * phase) / 5
        env = min(1.0, t / attack) * math.exp(-decay * t)
        # A short release so that no note ends in a click.
        env *= min(1.0, (n - i) / (0.004 * RATE))
        out.append(v * env)
    return out


def noise(seconds, decay, seed, smooth=0.0):
    """Seeded white noise with an exponential decay; `smooth` low-passes it (0 none, near 1 dull)."""
    rng = random.Random(seed)
    out, last = [], 0.0
    for i in range(int(RATE * seconds)):
        last = smooth * last + (1 - smooth) * rng.uniform(-1, 1)
        out.append(last * math.exp(-decay * i / RATE))
    return out


def normalise(samples, peak=0.8):
    top = max(abs(s) for s in samples) or 1.0
    return [s * peak / top for s in samples]


def button_click():
    out = tone(1800, 0.035, decay=140)
    return normalise(mix(out, noise(0.01, 400, seed=1), gain=0.3), 0.6)


def hit():
    out = tone(220, 0.15, decay=30, freq_end=110)
    return normalise(mix(out, noise(0.08, 60, seed=2, smooth=0.6), gain=0.8))


def death():
    sweep = tone(600, 0.6, decay=4, shape="square", freq_end=120)
    wobble = [s * (0.7 + 0.3 * math.sin(2 * math.pi * 12 * i / RATE)) for i, s in enumerate(sweep)]
    return normalise(mix(wobble, noise(0.2, 20, seed=3, smooth=0.8), gain=0.4))


def shot():
    whoosh = noise(0.16, 25, seed=4, smooth=0.3)
    return normalise(mix(whoosh, tone(330, 0.18, decay=25, shape="triangle"), gain=0.9), 0.7)


def music_loop():
    """Eight seconds at 120 beats a minute: four bars of arpeggios over a bass, ending on the bar."""
    beat = 0.5
    chords = [(57, 60, 64), (53, 57, 60), (48, 52, 55), (55, 59, 62)]  # Am F C G
    out = silence(16 * beat)

    def hz(note):
        return 440.0 * 2 ** ((note - 69) / 12)

    for bar, chord in enumerate(chords):
        start = bar * 4 * beat
        mix(out, tone(hz(chord[0] - 12), 4 * beat - 0.01, decay=0.8, shape="triangle"), start, 0.5)
        for step in range(8):
            note = chord[step % 3] + (12 if step >= 4 else 0)
            mix(out, tone(hz(note), beat / 2, decay=6), start + step * beat / 2, 0.35)
    return normalise(out, 0.7)


def field_loop():
    """Eight seconds at 90 beats a minute for the field: a low drone and a slow minor figure."""
    beat = 2 / 3
    figure = [45, 48, 52, 50, 48, 47, 45, 40, 45, 48, 52, 55]  # A minor, walking down and back
    out = silence(12 * beat)

    def hz(note):
        return 440.0 * 2 ** ((note - 69) / 12)

    mix(out, tone(hz(33), 12 * beat - 0.01, decay=0.1, shape="triangle"), 0, 0.45)
    for step, note in enumerate(figure):
        mix(out, tone(hz(note + 12), beat * 0.9, decay=3, shape="square"), step * beat, 0.25)
    return normalise(out, 0.7)


def write_mp3(samples, path, bitrate):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with tempfile.TemporaryDirectory() as tmp:
        wav_path = os.path.join(tmp, "sound.wav")
        with wave.open(wav_path, "wb") as out:
            out.setnchannels(1)
            out.setsampwidth(2)
            out.setframerate(RATE)
            out.writeframes(b"".join(struct.pack("<h", int(max(-1, min(1, s)) * 32767)) for s in samples))
        subprocess.run(["lame", "--quiet", "-m", "m", "-b", str(bitrate), wav_path, path], check=True)
    print(os.path.relpath(path, ROOT))


def main():
    write_mp3(button_click(), os.path.join(HERE, "sfx", "button_click.mp3"), 64)
    write_mp3(hit(), os.path.join(HERE, "sfx", "monster", "default_hit.mp3"), 64)
    write_mp3(death(), os.path.join(HERE, "sfx", "monster", "default_death.mp3"), 64)
    write_mp3(shot(), os.path.join(HERE, "sfx", "weapon", "bow.mp3"), 64)
    write_mp3(music_loop(), os.path.join(HERE, "music", "nexus.mp3"), 96)
    write_mp3(field_loop(), os.path.join(HERE, "music", "hollow.mp3"), 96)
    # A quarter second of tone, short enough for a test to hear it loop.
    write_mp3(normalise(tone(440, 0.25, shape="triangle"), 0.7),
              os.path.join(ROOT, "app", "audio", "testdata", "short_tone.mp3"), 64)


if __name__ == "__main__":
    main()
