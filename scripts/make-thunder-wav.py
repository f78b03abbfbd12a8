#!/usr/bin/env python3
"""Makes Swatwing's built-in kill sound, popupblocker/resources/THUNDER.WAV: a short rumble
(low-passed noise under a crack that dies away), 16-bit mono at 22050 Hz, with python's wave
module. The noise has a fixed seed, so the file comes out the same every time."""
import math
import os
import random
import struct
import wave

RATE = 22050


def rumble(seconds):
    rng = random.Random(1)
    frames = int(RATE * seconds)
    low = 0.0
    for n in range(frames):
        t = n / frames
        noise = rng.uniform(-1.0, 1.0)
        low += 0.04 * (noise - low)  # a one-pole low pass gives the rumble
        crack = noise * math.exp(-t * 40.0)
        yield 0.9 * (3.5 * low * math.exp(-t * 3.0) + 0.5 * crack)


def main():
    samples = [max(-1.0, min(1.0, s)) for s in rumble(0.9)]
    path = os.path.join(os.path.dirname(__file__), '..', 'popupblocker', 'resources', 'THUNDER.WAV')
    with wave.open(path, 'wb') as out:
        out.setnchannels(1)
        out.setsampwidth(2)
        out.setframerate(RATE)
        out.writeframes(b''.join(struct.pack('<h', int(s * 32767)) for s in samples))


if __name__ == '__main__':
    main()
