#!/usr/bin/env python3
"""Counts the modules of one application folder that stand on an include
cycle.

A module is a file stem in the folder (x.hpp and x.cpp together; the tests/
folder is left out). An arrow runs from module A to module B when one of A's
files includes B's header, as "viewer/<folder>/B.hpp" or "B.hpp". The modules
of a strongly connected component of more than one module are on a cycle.

    python3 scripts/include-cycles.py app/viewer/shell        # the counts
    python3 scripts/include-cycles.py app/viewer/shell -v     # and each cycle
"""
import os
import re
import sys


def main() -> int:
    args = [a for a in sys.argv[1:] if not a.startswith("-")]
    verbose = "-v" in sys.argv[1:]
    folder = args[0] if args else "app/viewer/shell"
    name = os.path.basename(os.path.normpath(folder))
    include = re.compile(r'^\s*#\s*include\s*"(?:viewer/' + re.escape(name) + r'/)?([A-Za-z0-9_]+)\.hpp"')
    files = [f for f in os.listdir(folder)
             if os.path.isfile(os.path.join(folder, f)) and f.endswith((".hpp", ".cpp"))]
    modules = {f.rsplit(".", 1)[0] for f in files}
    arrows = {m: set() for m in modules}
    for f in files:
        here = f.rsplit(".", 1)[0]
        with open(os.path.join(folder, f), encoding="utf-8", errors="replace") as text:
            for line in text:
                found = include.match(line)
                if found and found.group(1) in modules and found.group(1) != here:
                    arrows[here].add(found.group(1))

    # Tarjan's strongly connected components, without recursion.
    index, low, on_stack, stack, components = {}, {}, set(), [], []
    counter = 0
    for root in sorted(modules):
        if root in index:
            continue
        work = [(root, iter(sorted(arrows[root])))]
        index[root] = low[root] = counter
        counter += 1
        stack.append(root)
        on_stack.add(root)
        while work:
            node, children = work[-1]
            child = next(children, None)
            if child is not None:
                if child not in index:
                    index[child] = low[child] = counter
                    counter += 1
                    stack.append(child)
                    on_stack.add(child)
                    work.append((child, iter(sorted(arrows[child]))))
                elif child in on_stack:
                    low[node] = min(low[node], index[child])
                continue
            work.pop()
            if work:
                parent = work[-1][0]
                low[parent] = min(low[parent], low[node])
            if low[node] == index[node]:
                component = []
                while True:
                    member = stack.pop()
                    on_stack.discard(member)
                    component.append(member)
                    if member == node:
                        break
                components.append(sorted(component))

    cycles = [c for c in components if len(c) > 1]
    print(f"modules {len(modules)} · include arrows {sum(len(a) for a in arrows.values())} · "
          f"on a cycle {sum(len(c) for c in cycles)} (in {len(cycles)} cycles)")
    if verbose:
        for c in cycles:
            print(f"  {len(c)}: {' '.join(c)}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
