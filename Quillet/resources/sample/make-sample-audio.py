#!/usr/bin/env python3
"""Builds SampleInterview.m4a, the audio of the sample interview, from the scripted lines of the store's
sample project: each line is spoken by a flite voice (one per speaker), placed at its start time and cut at
its end time, and the whole is encoded as mono AAC. Run from this folder; needs flite, sox and ffmpeg."""
import pathlib
import re
import subprocess
import tempfile

SEEDER = pathlib.Path(__file__).resolve().parents[3] / "BrevaneData" / "SampleProjectSeeder.cpp"
VOICES = {"interviewer": "slt", "participant": "rms"}
RATE = 16000

source = SEEDER.read_text(encoding="utf-8")
lines = re.findall(r'\{Voice::(\w+), ([\d.]+), ([\d.]+),\s*u"((?:[^"\\]|\\.)*)"\}', source)
total = max(float(end) for _, _, end, _ in lines)

with tempfile.TemporaryDirectory() as work:
    work = pathlib.Path(work)
    parts = []
    for index, (voice, start, end, text) in enumerate(lines):
        text = text.replace("\\u2014", ",").replace("\\'", "'")
        spoken = work / f"line{index}.wav"
        subprocess.run(["flite", "-voice", VOICES[voice], "-t", text, "-o", str(spoken)], check=True)
        placed = work / f"placed{index}.wav"
        length = float(end) - float(start)
        subprocess.run(["sox", str(spoken), "-r", str(RATE), "-c", "1", str(placed), "trim", "0", f"{length:.3f}",
                        "pad", f"{float(start):.3f}"], check=True)
        parts.append(str(placed))
    mixed = work / "mixed.wav"
    subprocess.run(["sox", "-m", *parts, str(mixed), "trim", "0", f"{total:.3f}", "gain", "-n", "-3"], check=True)
    subprocess.run(["ffmpeg", "-y", "-loglevel", "error", "-i", str(mixed), "-c:a", "aac", "-b:a", "32k", "-ac", "1",
                    "SampleInterview.m4a"], check=True)
