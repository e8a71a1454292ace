#!/usr/bin/env python3
"""How hard each level is: plays every level headless with the autopilot at a few skills
over many seeds and prints, per level, how often it is won, with the perfect route's
margins (the count left after paying each boss group's boss) and its length.

    scripts/difficulty-report.py                     # 20 seeds, skills 1 0.75 0.5 0.25
    scripts/difficulty-report.py --seeds 50 --skills 0.5

It runs `crownrun sim --fresh` (nothing is stored), so it needs a built crownrun
(build/default/crownrun unless --crownrun says otherwise). The table is Markdown, as
docs/content.md shows it.
"""
import argparse
import json
import os
import subprocess
import sys
import tempfile

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))


def run(crownrun, content, level, seed, skill, trace=None):
    args = [crownrun, "sim", "--fresh", "--content", content, "--level", str(level), "--seed", str(seed)]
    args += ["--bot"] if skill is None else ["--bot-skill", str(skill)]
    if trace:
        args += ["--trace", trace]
    done = subprocess.run(args, capture_output=True, text=True)
    if done.returncode not in (0, 1):
        sys.exit(f"difficulty-report: {' '.join(args)} failed with status {done.returncode}:\n{done.stderr}")
    # "Level_03  won  43.4 s  count 22.234932"
    fields = done.stdout.split()
    if len(fields) < 3:
        sys.exit(f"difficulty-report: no run line from {' '.join(args)}")
    return fields[1], float(fields[2])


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
    a = parser.parse_args()
    if a.seeds < 1 or a.levels < 1 or any(not 0.0 <= s <= 1.0 for s in a.skills):
        parser.error("--seeds and --levels need 1 or more, --skills numbers from 0 to 1")
    if not os.access(a.crownrun, os.X_OK):
        sys.exit(f"difficulty-report: no crownrun at {a.crownrun} (build it, or say where with --crownrun)")

    header = ["level"] + [f"won at skill {s:g}" for s in a.skills] + ["perfect route: margins", "length"]
    print("| " + " | ".join(header) + " |")
    print("|" + "---|" * len(header))
    with tempfile.TemporaryDirectory() as folder:
        for level in range(1, a.levels + 1):
            row = [f"{level:02d}"]
            for skill in a.skills:
                wins = sum(run(a.crownrun, a.content, level, seed, skill)[0] == "won" for seed in range(1, a.seeds + 1))
                row.append(f"{wins}/{a.seeds}")
            trace = os.path.join(folder, f"level{level}.jsonl")
            outcome, seconds = run(a.crownrun, a.content, level, 1, None, trace)
            left = margins(trace)
            row.append((", ".join(map(str, left)) or "none") + ("" if outcome == "won" else f" ({outcome})"))
            row.append(f"{seconds:.1f} s")
            print("| " + " | ".join(row) + " |", flush=True)


if __name__ == "__main__":
    main()
