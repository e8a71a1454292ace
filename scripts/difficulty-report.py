#!/usr/bin/env python3
"""How hard each level is: plays every level headless with the autopilot at a few skills
over many seeds and prints, per level, how often it is won, with the perfect route's
margins (the count left after paying each boss group's boss) and its length; then, for
the lost runs, where they ended: by kind of piece (boss group, gap, obstacle, gate: a
standing character met with the wrong colour, King) and the one piece that ended most.

    scripts/difficulty-report.py                     # 20 seeds, skills 1 0.75 0.5 0.25
    scripts/difficulty-report.py --seeds 50 --skills 0.5

It runs `crownrun sim --fresh` (nothing is stored), so it needs a built crownrun
(build/default/crownrun unless --crownrun says otherwise). The table is Markdown, as
docs/content.md shows it.
"""
import argparse
import collections
import concurrent.futures
import json
import os
import subprocess
import sys
import tempfile

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))


def run(crownrun, content, level, seed, skill, trace=None, watch=False):
    args = [crownrun, "sim", "--fresh", "--content", content, "--level", str(level), "--seed", str(seed)]
    args += ["--bot"] if skill is None else ["--bot-skill", str(skill)]
    if trace:
        args += ["--trace", trace]
    if watch:
        args += ["--watch", "Player"]
    done = subprocess.run(args, capture_output=True, text=True)
    if done.returncode not in (0, 1):
        sys.exit(f"difficulty-report: {' '.join(args)} failed with status {done.returncode}:\n{done.stderr}")
    # "Level_03  won  43.4 s  count 22.234932"
    fields = done.stdout.split()
    if len(fields) < 3:
        sys.exit(f"difficulty-report: no run line from {' '.join(args)}")
    return fields[1], float(fields[2])


# What each piece of a level's run is, by the prefab it is made from.
KINDS = {"BossSet2": "boss group", "BossSet3": "boss group", "Barrel": "obstacle", "Disc": "obstacle",
         "Hammer": "obstacle", "Standing": "gate", "Gate": "gate", "Castle": "King", "Pit": "gap"}
KIND_ORDER = ["boss group", "gap", "obstacle", "gate", "King"]


def pieces(content, level):
    """(kind, z) of every piece of the level that can end a run, gaps by their middle."""
    with open(os.path.join(content, "scenes", f"Level_{level:02d}.json")) as f:
        scene = json.load(f)
    found = set()
    for group in scene["objects"]:
        if group.get("name") not in ("Run", "Track"):
            continue
        for piece in group.get("children", []):
            name = piece.get("prefab", "").split("/")[-1].split("_")[0]
            if name in KINDS:
                found.add((KINDS[name], float(piece["transform"]["position"][2])))
    return sorted(found, key=lambda p: p[1])


def ending(trace_file, track):
    """The piece a lost run ended at, as (kind, z); None for a run that did not lose."""
    last, frame, lost, shakes, fought, boxed = None, None, False, {}, False, False
    with open(trace_file) as lines:
        for line in lines:
            e = json.loads(line)
            ev = e.get("ev")
            if ev == "pos" and e.get("object") == "Player":
                last = e
            elif ev == "shake":
                shakes[e["f"]] = e["magnitude"]
            elif ev == "anim" and e.get("object") == "Player" and e.get("trigger") == "Fight":
                fought = True
            elif ev == "anim" and e.get("object") == "Player" and e.get("trigger") == "Boxing":
                boxed = True
            elif ev == "result":
                lost, frame = not e["win"], e["f"]
                break
    if not lost or last is None:
        return None
    z, y = last["z"], last["y"]
    if fought:
        kind = "King"
    elif boxed or shakes.get(frame) == 4.0:  # walked up to a stronger boss, or struck by one
        kind = "boss group"
    elif y < -0.5:
        kind = "gap"
    elif shakes.get(frame) == 3.0:
        kind = "obstacle"
    else:
        kind = "gate"
    # The nearest piece of that kind; a boss group stops the runner before it.
    near = [p for p in track if p[0] == kind] or [(kind, z)]
    return min(near, key=lambda p: abs(p[1] - z))


def where(endings):
    """'8: boss group 5 (z 236: 4), gap 2, obstacle 1' for the lost runs' endings."""
    if not endings:
        return "none"
    kinds = collections.Counter(kind for kind, _ in endings)
    top, count = collections.Counter(endings).most_common(1)[0]
    parts = []
    for kind in KIND_ORDER:
        if kinds[kind]:
            parts.append(f"{kind} {kinds[kind]}" + (f" (z {top[1]:g}: {count})" if kind == top[0] else ""))
    return f"{len(endings)}: " + ", ".join(parts)


def margins(trace_file):
    """The runner's count after each kick: what the route had left over the boss."""
    left, kicked = [], False
    with open(trace_file) as lines:
        for line in lines:
            e = json.loads(line)
            if e.get("ev") == "anim" and e.get("object") == "Player" and e.get("trigger") == "Kick":
                kicked = True
            elif kicked and e.get("ev") == "text" and e.get("object") == "Count":
                left.append(int(e["text"]))
                kicked = False
    return left


def main():
    parser = argparse.ArgumentParser(description="Win rates of every level at a few autopilot skills.")
    parser.add_argument("--crownrun", default=os.path.join(ROOT, "build", "default", "crownrun"))
    parser.add_argument("--content", default=os.path.join(ROOT, "content"))
    parser.add_argument("--seeds", type=int, default=20, help="runs per level and skill (default 20)")
    parser.add_argument("--skills", type=float, nargs="+", default=[1.0, 0.75, 0.5, 0.25])
    parser.add_argument("--levels", type=int, default=7, help="levels 1 to N (default 7)")
    parser.add_argument("--jobs", type=int, default=4, help="runs at once (default 4)")
    a = parser.parse_args()
    if a.seeds < 1 or a.levels < 1 or a.jobs < 1 or any(not 0.0 <= s <= 1.0 for s in a.skills):
        parser.error("--seeds and --levels need 1 or more, --skills numbers from 0 to 1")
    if not os.access(a.crownrun, os.X_OK):
        sys.exit(f"difficulty-report: no crownrun at {a.crownrun} (build it, or say where with --crownrun)")

    header = ["level"] + [f"won at skill {s:g}" for s in a.skills] + ["perfect route: margins", "length"]
    print("| " + " | ".join(header) + " |")
    print("|" + "---|" * len(header))
    lost_at = {}  # (level, skill): the pieces lost runs ended at
    with tempfile.TemporaryDirectory() as folder, concurrent.futures.ThreadPoolExecutor(a.jobs) as pool:

        def play(level, seed, skill):
            trace = os.path.join(folder, f"l{level}_s{skill}_{seed}.jsonl")
            outcome, _ = run(a.crownrun, a.content, level, seed, skill, trace, watch=True)
            end = ending(trace, track) if outcome != "won" else None
            os.remove(trace)
            return outcome, end

        for level in range(1, a.levels + 1):
            track = pieces(a.content, level)
            row = [f"{level:02d}"]
            for skill in a.skills:
                results = list(pool.map(lambda seed: play(level, seed, skill), range(1, a.seeds + 1)))
                row.append(f"{sum(o == 'won' for o, _ in results)}/{a.seeds}")
                lost_at[(level, skill)] = [end for o, end in results if end]
            trace = os.path.join(folder, f"level{level}.jsonl")
            outcome, seconds = run(a.crownrun, a.content, level, 1, None, trace)
            left = margins(trace)
            row.append((", ".join(map(str, left)) or "none") + ("" if outcome == "won" else f" ({outcome})"))
            row.append(f"{seconds:.1f} s")
            print("| " + " | ".join(row) + " |", flush=True)

    lossy = [s for s in a.skills if any(lost_at[(level, s)] for level in range(1, a.levels + 1))]
    if not lossy:
        return
    print()
    header = ["level"] + [f"lost at skill {s:g}: where" for s in lossy] + ["most at one piece, all skills"]
    print("| " + " | ".join(header) + " |")
    print("|" + "---|" * len(header))
    for level in range(1, a.levels + 1):
        every = [end for s in lossy for end in lost_at[(level, s)]]
        most = "none"
        if every:
            (kind, z), count = collections.Counter(every).most_common(1)[0]
            most = f"{kind} z {z:g}: {count} of {len(every)}"
        print("| " + " | ".join([f"{level:02d}"] + [where(lost_at[(level, s)]) for s in lossy] + [most]) + " |")

if __name__ == "__main__":
    main()
