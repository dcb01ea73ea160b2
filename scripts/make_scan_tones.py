#!/usr/bin/env python3
"""Writes the station's two scan tones, resources/sounds/scan_good.wav and scan_bad.wav.

Both are plain sine tones made here (16-bit mono PCM, 22050 Hz), so the same script always writes
the same bytes: good is a short bright rising pair, bad a longer, lower falling pair with an added
third harmonic that makes it buzz, so the two are told apart without looking.
Run from anywhere: python3 scripts/make_scan_tones.py
"""
import math
import os
import struct
import wave

RATE = 22050
FADE_S = 0.006


def note(frequency, seconds, harmonics=((1, 1.0),), level=0.6):
    count = int(RATE * seconds)
    fade = int(RATE * FADE_S)
    total = sum(weight for _, weight in harmonics)
    samples = []
    for i in range(count):
        t = i / RATE
        value = sum(weight * math.sin(2 * math.pi * frequency * multiple * t) for multiple, weight in harmonics) / total
        # Short ramps at both ends: no click where the tone starts and stops.
        envelope = min(1.0, i / fade, (count - 1 - i) / fade)
        samples.append(int(round(32767 * level * envelope * value)))
    return samples


def silence(seconds):
    return [0] * int(RATE * seconds)


def write(path, samples):
    with wave.open(path, "wb") as out:
        out.setnchannels(1)
        out.setsampwidth(2)
        out.setframerate(RATE)
        out.writeframes(struct.pack("<%dh" % len(samples), *samples))


def main():
    folder = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "resources", "sounds")
    os.makedirs(folder, exist_ok=True)
    good = note(1319, 0.06) + silence(0.015) + note(1760, 0.09)
    buzz = ((1, 1.0), (3, 0.35))
    bad = note(440, 0.16, buzz) + silence(0.03) + note(294, 0.22, buzz)
    write(os.path.join(folder, "scan_good.wav"), good)
    write(os.path.join(folder, "scan_bad.wav"), bad)


if __name__ == "__main__":
    main()
