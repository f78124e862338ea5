#!/usr/bin/env python3
"""Kills quillmere-sim with SIGKILL at moments spread over the whole of a round of saves, applies, syncs and
backups on two homes that share one simulated iCloud, then lets each home run to the end twice and checks
that both libraries pass SQLite's integrity check and hold the same rows, and that every save a killed run
reported ("saved ID ...") is in both. CTest runs a short version (10 kills); a reviewer runs longer ones.

    tests/kit/library/icloud/sim/kill-probe.py [--sim build/default/app/quillmere-sim] [--kills 60] [--seed N] [--keep]

The seed is printed first. Without --seed it comes from QUILLMERE_KILL_PROBE_SEED when that is set (so that a
run under CTest repeats a failure's draws: QUILLMERE_KILL_PROBE_SEED=N ctest -R sim_kill_probe), else from
the clock. The kills fall at the drawn fractions of a round's measured length, so a repeat kills at the same
points of the round as closely as the machine's timing allows.

Exits 0 when the two libraries are sound and equal, every reported save survives, and every final run
reports the sync current."""

import argparse
import os
import random
import shutil
import signal
import sqlite3
import subprocess
import sys
import tempfile
import time

TABLES = ["triggerSettingsRecord", "behaviorRecord", "gestureLevelRecord", "paletteLayoutPrefRecord", "gestureBindingRecord",
          "shortcutBindingRecord", "paletteRecord", "paletteItemRecord", "layoutRecord", "cycleRecord", "cycleStepRecord",
          "workspaceRecord", "workspaceSlotRecord"]

SETUP = """icloud account _alice
wait 5
icloud status
"""

# One round of work: saves, applies, switch changes, the sync runs they start, and a backup.
WORK = """display add 1440x900
app launch com.example.left name "Left"
window open com.example.left "Notes" 0,24,720,812
app launch com.example.right name "Right"
window open com.example.right "Mail" 720,24,720,812
workspace save "Desk {n}"
library set behavior.linkedResizeEnabled {flag}
wait 2
workspace save "Desk {n} b"
icloud backup now
wait 3
window move "Notes" 100,100
workspace update "Desk {n}"
workspace apply "Desk {n} b"
library set behavior.pinchToCloseEnabled {other}
wait 301
workspace save "Desk {n} c"
wait 301
"""

# The next runs: time for a sync run at start and one timer run after it.
FINAL = """wait 5
wait 301
icloud status
"""


def run(sim, home, icloud, text, folder, name, timeout=120):
    script = os.path.join(folder, name + ".qms")
    with open(script, "w") as f:
        f.write(text)
    done = subprocess.run([sim, "--home", home, "--icloud", icloud, script], capture_output=True, text=True, timeout=timeout)
    return done.stdout


def rows(home):
    path = os.path.join(home, "Application Support", "Quillmere", "library.sqlite")
    db = sqlite3.connect("file:" + path + "?mode=ro", uri=True)
    out = {}
    for table in TABLES:
        columns = [r[1] for r in db.execute("SELECT * FROM pragma_table_info(?)", (table,))]
        out[table] = sorted(db.execute("SELECT {} FROM {} ORDER BY id".format(", ".join('"' + c + '"' for c in columns), table)).fetchall(),
                            key=repr)
    db.close()
    return out


def library_path(home):
    return os.path.join(home, "Application Support", "Quillmere", "library.sqlite")


def integrity(path):
    db = sqlite3.connect("file:" + path + "?mode=ro", uri=True)
    result = [r[0] for r in db.execute("PRAGMA integrity_check")]
    db.close()
    return result


def workspace_ids(home):
    db = sqlite3.connect("file:" + library_path(home) + "?mode=ro", uri=True)
    ids = {r[0] for r in db.execute("SELECT actionID FROM workspaceRecord")}
    db.close()
    return ids


def reported_saves(path):
    """The workspace ids a run reported saved, from the part of its output that reached the file."""
    saved = set()
    with open(path, errors="replace") as f:
        for line in f:
            words = line.split()
            if len(words) >= 2 and words[0] == "saved":
                saved.add(words[1])
    return saved


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--sim", default="build/default/app/quillmere-sim")
    parser.add_argument("--kills", type=int, default=60)
    parser.add_argument("--seed", type=int, default=None)
    parser.add_argument("--keep", action="store_true", help="keep the homes and the iCloud folder afterwards")
    args = parser.parse_args()
    if args.seed is None:
        fixed = os.environ.get("QUILLMERE_KILL_PROBE_SEED", "").strip()
        try:
            args.seed = int(fixed) if fixed else int(time.time())
        except ValueError:
            parser.error("QUILLMERE_KILL_PROBE_SEED is not a whole number: %r" % fixed)
    random.seed(args.seed)
    root = tempfile.mkdtemp(prefix="quillmere-kill-probe-")
    icloud = os.path.join(root, "icloud")
    homes = {"A": os.path.join(root, "A"), "B": os.path.join(root, "B")}
    for home in homes.values():
        os.makedirs(home)
    print("seed", args.seed, "folder", root)
    for name, home in homes.items():
        print(name, run(args.sim, home, icloud, SETUP, root, "setup").strip())

    # How long one round takes when nothing stops it: the kills fall anywhere inside that time.
    started = time.monotonic()
    run(args.sim, homes["A"], icloud, WORK.format(n="timing", flag="true", other="false"), root, "timing")
    span = time.monotonic() - started
    print("one round runs %.2f s" % span)

    landed = 0
    saved = set()
    # Kill n falls in the n-th of `kills` equal parts of the round, at a random place inside it: the kills
    # cover the whole round, its end as much as its start.
    moments = [span * (n + random.random()) / args.kills for n in range(args.kills)]
    random.shuffle(moments)
    for n, moment in enumerate(moments):
        name = random.choice(sorted(homes))
        script = os.path.join(root, "work.qms")
        with open(script, "w") as f:
            f.write(WORK.format(n=n, flag=random.choice(["true", "false"]), other=random.choice(["true", "false"])))
        output = os.path.join(root, "work.out")
        with open(output, "w") as out:
            child = subprocess.Popen([args.sim, "--home", homes[name], "--icloud", icloud, script], stdout=out,
                                     stderr=subprocess.DEVNULL)
            time.sleep(moment)
            if child.poll() is None:
                child.send_signal(signal.SIGKILL)
                landed += 1
            child.wait()
        saved |= reported_saves(output)
    print("kills %d, landed while running %d, saves reported %d" % (args.kills, landed, len(saved)))

    statuses = []
    for name in ["A", "B", "A", "B"]:
        statuses.append(name + " " + run(args.sim, homes[name], icloud, FINAL, root, "final").strip())
    print("\n".join(statuses))
    a, b = rows(homes["A"]), rows(homes["B"])
    different = [t for t in TABLES if a[t] != b[t]]
    for table in TABLES:
        print("%-24s A %4d  B %4d%s" % (table, len(a[table]), len(b[table]), "  DIFFERENT" if table in different else ""))
    current = all(" sync current " in s + " " for s in statuses[2:])
    print("equal" if not different else "NOT EQUAL", "| final runs current" if current else "| a final run is not current")
    sound = True
    for name, home in homes.items():
        check = integrity(library_path(home))
        if check != ["ok"]:
            sound = False
            print(name, "integrity_check:", "; ".join(check[:5]))
    lost = {name: sorted(saved - workspace_ids(home)) for name, home in homes.items()}
    for name, ids in lost.items():
        if ids:
            print(name, "lacks %d reported saves:" % len(ids), " ".join(ids[:5]))
    survived = not any(lost.values())
    print("sound" if sound else "DAMAGED", "| every reported save survives" if survived else "| REPORTED SAVES LOST")
    if not args.keep:
        shutil.rmtree(root, ignore_errors=True)
    return 0 if not different and current and sound and survived else 1


if __name__ == "__main__":
    sys.exit(main())
