#!/usr/bin/python3
"""Checks the include graph of QRN's sources.

usage: include_graph.py [ROOT]

Fails (exit status 1) when
- a unit reaches itself through its includes: units are header/source pairs (a.h with a.cpp), and unit A
  uses unit B when a file of A includes B's header;
- the program's folders (app/<folder>) use each other both ways: a folder may use only the folders listed
  before it in app/CMakeLists.txt's QRN_APP_FOLDERS.
Every circle or backward use found is printed.
"""
import os
import re
import sys

INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.M)
SOURCE_FOLDERS = ("base", "readers", "components", "platform", "scene", "app")


def unit_of(path):
    return os.path.splitext(path)[0]


def read_graph(root):
    """Unit -> set of units its files include (project-relative paths without extension)."""
    graph = {}
    for top in SOURCE_FOLDERS:
        for folder, _, files in os.walk(os.path.join(root, top)):
            for name in files:
                if not name.endswith((".h", ".cpp")):
                    continue
                path = os.path.relpath(os.path.join(folder, name), root)
                with open(os.path.join(root, path), encoding="utf-8", errors="replace") as f:
                    text = f.read()
                unit = unit_of(path)
                uses = graph.setdefault(unit, set())
                for inc in INCLUDE.findall(text):
                    if os.path.exists(os.path.join(root, inc)):
                        target = unit_of(inc)
                        if target != unit:
                            uses.add(target)
    return graph


def find_cycles(graph):
    """The strongly connected components with more than one unit (Tarjan)."""
    index, low, on_stack, stack, result = {}, {}, set(), [], []
    counter = [0]

    def visit(v):
        # Iterative depth-first search, so deep graphs cannot exhaust the recursion limit.
        work = [(v, iter(sorted(graph.get(v, ()))))]
        index[v] = low[v] = counter[0]
        counter[0] += 1
        stack.append(v)
        on_stack.add(v)
        while work:
            node, children = work[-1]
            advanced = False
            for w in children:
                if w not in graph:
                    continue
                if w not in index:
                    index[w] = low[w] = counter[0]
                    counter[0] += 1
                    stack.append(w)
                    on_stack.add(w)
                    work.append((w, iter(sorted(graph.get(w, ())))))
                    advanced = True
                    break
                if w in on_stack:
                    low[node] = min(low[node], index[w])
            if advanced:
                continue
            work.pop()
            if work:
                parent = work[-1][0]
                low[parent] = min(low[parent], low[node])
            if low[node] == index[node]:
                component = []
                while True:
                    w = stack.pop()
                    on_stack.discard(w)
                    component.append(w)
                    if w == node:
                        break
                if len(component) > 1:
                    result.append(sorted(component))

    for v in sorted(graph):
        if v not in index:
            visit(v)
    return result


def app_folders(root):
    with open(os.path.join(root, "app", "CMakeLists.txt"), encoding="utf-8") as f:
        text = f.read()
    m = re.search(r"set\(QRN_APP_FOLDERS([^)]*)\)", text)
    if not m:
        raise SystemExit("app/CMakeLists.txt sets no QRN_APP_FOLDERS")
    return m.group(1).split()


def backward_uses(graph, folders):
    rank = {f: i for i, f in enumerate(folders)}
    problems = []
    for unit, uses in sorted(graph.items()):
        parts = unit.split("/")
        if parts[0] != "app" or len(parts) < 3:
            continue
        own = parts[1]
        if own not in rank:
            problems.append(f"{unit}: folder app/{own} is not listed in QRN_APP_FOLDERS")
            continue
        for target in sorted(uses):
            t = target.split("/")
            if t[0] == "app" and len(t) >= 3 and t[1] != own and rank.get(t[1], len(folders)) > rank[own]:
                problems.append(f"{unit} (app/{own}) uses {target} (app/{t[1]}), a folder listed after it")
    return problems


def main():
    root = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), ".."))
    graph = read_graph(root)
    cycles = find_cycles(graph)
    problems = [f"include circle: {' <-> '.join(c)}" for c in cycles]
    problems += backward_uses(graph, app_folders(root))
    for p in problems:
        print(p)
    print(f"{len(graph)} units, {len(cycles)} circles, {len(problems) - len(cycles)} backward folder uses")
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
