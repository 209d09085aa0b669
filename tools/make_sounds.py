#!/usr/bin/env python3
"""Synthesises the popup notification sounds into data/resources/sounds.

Three short mono 16-bit PCM WAV files at 44.1 kHz:
  type.wav        a few soft key clicks
  newemail.wav    a two-note bell
  yeni_ileti.wav  a bright three-note chime (the sound of a new announcement)
Deterministic: running it again gives the same files.
"""
import math
import random
import struct
import sys
import wave
from pathlib import Path

RATE = 44100


def silence(seconds):
    return [0.0] * int(RATE * seconds)


def bell(freq, seconds, decay, amp=1.0, partials=((1.0, 1.0), (2.0, 0.35), (3.01, 0.12), (4.2, 0.05))):
    """A struck tone: a few partials with exponential decay and a 4 ms attack."""
    n = int(RATE * seconds)
    attack = int(RATE * 0.004)
    out = []
    for i in range(n):
        t = i / RATE
        env = math.exp(-t * decay) * (min(1.0, i / attack) if attack else 1.0)
        s = 0.0
        for ratio, weight in partials:
            # higher partials die away sooner, which keeps the tail mellow
            s += weight * math.exp(-t * decay * (ratio - 1) * 0.6) * math.sin(2 * math.pi * freq * ratio * t)
        out.append(amp * env * s)
    return out


def click(rng, seconds=0.03, amp=0.6, tone=1800.0):
    """A short key click: a burst of softened noise over a quick damped tone."""
    n = int(RATE * seconds)
    out = []
    last = 0.0
    for i in range(n):
        t = i / RATE
        env = math.exp(-t * 180)
        noise = rng.uniform(-1, 1)
        last = last * 0.55 + noise * 0.45  # one-pole low-pass takes the hiss off
        out.append(amp * env * (0.6 * last + 0.4 * math.sin(2 * math.pi * tone * t)))
    return out


def mix(length_seconds, parts):
    """parts: (start_seconds, samples)."""
    buf = [0.0] * int(RATE * length_seconds)
    for start, samples in parts:
        off = int(RATE * start)
        for i, v in enumerate(samples):
            if off + i < len(buf):
                buf[off + i] += v
    return buf


def finish(samples, peak=0.7, fade_seconds=0.02):
    top = max(abs(v) for v in samples) or 1.0
    scale = peak / top
    fade = int(RATE * fade_seconds)
    out = []
    for i, v in enumerate(samples):
        g = scale
        tail = len(samples) - 1 - i
        if tail < fade:
            g *= tail / fade
        out.append(v * g)
    return out


def write(path, samples):
    with wave.open(str(path), "wb") as w:
        w.setnchannels(1)
        w.setsampwidth(2)
        w.setframerate(RATE)
        w.writeframes(b"".join(struct.pack("<h", int(round(max(-1.0, min(1.0, v)) * 32767))) for v in samples))


def typing():
    rng = random.Random(7)
    times = [0.0, 0.085, 0.15, 0.255]
    tones = [1900.0, 1650.0, 2100.0, 1750.0]
    parts = [(t, click(rng, tone=f, amp=0.5 + 0.1 * k)) for k, (t, f) in enumerate(zip(times, tones))]
    return finish(mix(0.34, parts), peak=0.6)


def new_email():
    e5, a5 = 659.25, 880.0
    parts = [(0.0, bell(e5, 0.5, 7.0, amp=0.8)), (0.13, bell(a5, 0.5, 6.0))]
    return finish(mix(0.62, parts), peak=0.65)


def new_message():
    c6, e6, g6 = 1046.5, 1318.5, 1568.0
    parts = [
        (0.0, bell(c6, 0.55, 7.5, amp=0.7)),
        (0.09, bell(e6, 0.55, 7.0, amp=0.75)),
        (0.18, bell(g6, 0.6, 5.5, amp=0.9)),
        (0.18, bell(c6 / 2, 0.6, 6.0, amp=0.25, partials=((1.0, 1.0),))),  # warm body under the top note
    ]
    return finish(mix(0.8, parts), peak=0.65)


def main():
    root = Path(__file__).resolve().parent.parent
    out = Path(sys.argv[1]) if len(sys.argv) > 1 else root / "data" / "resources" / "sounds"
    out.mkdir(parents=True, exist_ok=True)
    write(out / "type.wav", typing())
    write(out / "newemail.wav", new_email())
    write(out / "yeni_ileti.wav", new_message())


if __name__ == "__main__":
    main()
