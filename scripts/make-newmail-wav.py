#!/usr/bin/env python3
"""Makes Tarnbell's built-in new-mail sound, mailchecker/sounds/NewMail.wav: two short
rising chimes, 16-bit mono at 22050 Hz, with python's wave module."""
import math
import os
import struct
import wave

RATE = 22050


def chime(frequency, seconds):
    frames = int(RATE * seconds)
    for n in range(frames):
        fade = 1.0 - n / frames
        yield 0.45 * fade * fade * math.sin(2 * math.pi * frequency * n / RATE)


def main():
    samples = list(chime(880, 0.18)) + list(chime(1320, 0.30))
    path = os.path.join(os.path.dirname(__file__), '..', 'mailchecker', 'sounds', 'NewMail.wav')
    with wave.open(path, 'wb') as out:
        out.setnchannels(1)
        out.setsampwidth(2)
        out.setframerate(RATE)
        out.writeframes(b''.join(struct.pack('<h', int(s * 32767)) for s in samples))


if __name__ == '__main__':
    main()
