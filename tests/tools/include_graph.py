#!/usr/bin/env python3
"""Fails when the station's own includes go round in a circle: between files, or between folders.

The floors (core/base, core, ui, app) are kept apart by the build itself; this keeps each floor's
folders in one direction too.  usage: include_graph.py SRC_DIR
"""
import os
import re
import sys

src = sys.argv[1]
files = {}
for root, _, names in os.walk(src):
    for name in names:
        path = os.path.relpath(os.path.join(root, name), src)
        with open(os.path.join(src, path), encoding='utf-8') as f:
            text = f.read()
        files[path] = [m for m in re.findall(r'^#include "([^"]+)"', text, re.M) if os.path.exists(os.path.join(src, m))]


def cycles(graph):
    """The strongly connected parts of more than one node (Tarjan)."""
    index, low, stack, on, found, counter = {}, {}, [], set(), [], [0]

    def visit(v):
        index[v] = low[v] = counter[0]
        counter[0] += 1
        stack.append(v)
        on.add(v)
        for w in graph.get(v, ()):
            if w not in index:
                visit(w)
                low[v] = min(low[v], low[w])
            elif w in on:
                low[v] = min(low[v], index[w])
        if low[v] == index[v]:
            part = []
            while True:
                w = stack.pop()
                on.discard(w)
                part.append(w)
                if w == v:
                    break
            if len(part) > 1:
                found.append(sorted(part))

    sys.setrecursionlimit(10000)
    for v in list(graph):
        if v not in index:
            visit(v)
    return found


folders = {}
for path, included in files.items():
    for other in included:
        a, b = os.path.dirname(path), os.path.dirname(other)
        if a != b:
            folders.setdefault(a, set()).add(b)

problems = [('files', part) for part in cycles(files)] + [('folders', part) for part in cycles(folders)]
for kind, part in problems:
    print(f'include circle among these {kind}: ' + ', '.join(part))
print(f'{len(files)} files, {len(folders)} folders with includes elsewhere: '
      + ('no include circle' if not problems else f'include circles: {len(problems)}'))
sys.exit(1 if problems else 0)
