#!/usr/bin/env python3
"""Prints bulk_once's figures (FIGURES, one JSON line) with the process's wall
seconds and peak resident KiB from /usr/bin/time -v's report (TIME) added.
Usage: with_time.py FIGURES TIME"""
import json
import re
import sys

figures = json.loads(open(sys.argv[1]).read())
report = open(sys.argv[2]).read()
wall = re.search(r"Elapsed \(wall clock\) time \(h:mm:ss or m:ss\): (\S+)", report).group(1)
figures["wall_s"] = sum(float(part) * 60**i for i, part in enumerate(reversed(wall.split(":"))))
figures["peak_kib"] = int(re.search(r"Maximum resident set size \(kbytes\): (\d+)", report).group(1))
print(json.dumps(figures))
