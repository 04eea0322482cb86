#!/usr/bin/env python3
"""The headless figures the README quotes, measured on this machine: the benchmarks of bench/,
the program's start-up, memory and size, a long autoplayed run, and the frame cost beside the
Godot 3 server on the same walk workload (bench/godot_walk, when Debian's godot3-server is
installed). Medians of repeated runs; with --compare, every measurement alternates between the
two builds, so a loaded machine weighs on both alike.

Usage: figures.py [--build DIR] [--compare DIR] [--readme FILE]

  --build DIR    a Release build folder; made and built when it holds no programs yet
                 (default: build-release beside this repository's CMakeLists.txt)
  --compare DIR  another build folder (runway and runway_bench) to measure beside it; prints
                 both columns and their ratio
  --readme FILE  writes the table between the README's figures markers

Takes about two minutes alone (four with --compare). It measures; it is not a test and never
runs in CI.
"""
import argparse
import datetime
import json
import os
import platform
import re
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

REPO = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
BEGIN = "<!-- figures:begin (bench/figures.py writes this table) -->"
END = "<!-- figures:end -->"
GODOT_FRAMES = 300000


TIME = "/usr/bin/time"


def spawn(argv, env=None):
    """Runs argv to its end; answers (exit code, wall seconds, CPU seconds)."""
    start = time.perf_counter()
    with open(os.devnull, "wb") as null:
        pid = os.posix_spawn(argv[0], argv, env if env is not None else os.environ,
                             file_actions=[(os.POSIX_SPAWN_DUP2, null.fileno(), 1),
                                           (os.POSIX_SPAWN_DUP2, null.fileno(), 2)])
    _, status, usage = os.wait4(pid, 0)
    wall = time.perf_counter() - start
    return os.waitstatus_to_exitcode(status), wall, usage.ru_utime + usage.ru_stime


class Build:
    def __init__(self, folder):
        self.folder = os.path.abspath(folder)
        self.runway = os.path.join(self.folder, "runway")
        self.bench = os.path.join(self.folder, "runway_bench")
        for program in (self.runway, self.bench):
            if not os.access(program, os.X_OK):
                sys.exit(f"figures.py: {program} is missing; build it first")
        self.scratch = tempfile.mkdtemp(prefix="runway_figures_")

    def run(self, *args, peak=False):
        """(exit code, wall seconds, CPU seconds, peak resident KiB or None) of one run; the
        peak only when asked, as its measuring costs a little time."""
        data = tempfile.mkdtemp(dir=self.scratch)  # a first launch every time
        argv = [self.runway, "--data-dir", data, *args]
        report = os.path.join(data, "..", os.path.basename(data) + ".rss")
        # The peak comes from /usr/bin/time, which forks the program itself: a process spawned
        # from here would carry this interpreter's peak across its exec.
        if peak and os.access(TIME, os.X_OK):
            argv = [TIME, "-f", "%M", "-o", report, *argv]
        try:
            code, wall, cpu = spawn(argv)
            rss = None
            if os.path.exists(report):
                with open(report) as f:
                    rss = int(f.read().split()[-1])
            return code, wall, cpu, rss
        finally:
            shutil.rmtree(data, ignore_errors=True)
            if os.path.exists(report):
                os.remove(report)


def ensure_release_build(folder):
    if os.access(os.path.join(folder, "runway_bench"), os.X_OK):
        return
    jobs = str(min(6, os.cpu_count() or 1))
    subprocess.run(["cmake", "-S", REPO, "-B", folder, "-G", "Ninja", "-DCMAKE_BUILD_TYPE=Release",
                    "-DRUNWAY_TESTS=OFF"], check=True, stdout=subprocess.DEVNULL)
    subprocess.run(["ninja", "-C", folder, "-j", jobs, "runway", "runway_bench"], check=True,
                   stdout=subprocess.DEVNULL)


def benchmark(build, name, temp_dir=None):
    env = dict(os.environ)
    if temp_dir:
        env["TMPDIR"] = temp_dir  # where BM_WholeMatch keeps its data folder
    out = subprocess.run([build.bench, f"--benchmark_filter=^{name}(/|$)",
                          "--benchmark_format=json"],
                         env=env, check=True, capture_output=True, text=True).stdout
    result = json.loads(out)["benchmarks"][0]
    # Times in seconds, whatever unit the benchmark reports in.
    scale = {"ns": 1e-9, "us": 1e-6, "ms": 1e-3, "s": 1.0}[result.get("time_unit", "ns")]
    result["cpu_s"] = result["cpu_time"] * scale
    result["wall_s"] = result["real_time"] * scale
    return result


def interleaved(builds, rounds, measure):
    """measure(build) for each build, round after round; answers the lists per build."""
    results = [[] for _ in builds]
    for _ in range(rounds):
        for i, build in enumerate(builds):
            results[i].append(measure(build))
    return results


def median_of(values, key):
    return statistics.median(key(v) for v in values)


def stripped_size(program):
    if not os.access(program, os.X_OK):
        return None
    with tempfile.TemporaryDirectory() as folder:
        out = os.path.join(folder, "stripped")
        subprocess.run(["strip", "-o", out, program], check=True)
        return os.path.getsize(out)


def godot_frame():
    """The Godot 3 server on the walk workload: (wall us, CPU us) a frame, or None."""
    server = shutil.which("godot3-server")
    if not server:
        return None
    project = os.path.join(REPO, "bench", "godot_walk")

    def run(frames):
        code, wall, cpu = spawn([server, "--path", project, "--fixed-fps", "60",
                                    f"frames={frames}"])
        if code != 0:
            sys.exit(f"figures.py: godot3-server exited with {code}")
        return wall, cpu

    pairs = [(run(100), run(GODOT_FRAMES + 100)) for _ in range(5)]
    wall = statistics.median((long[0] - short[0]) for short, long in pairs) / GODOT_FRAMES * 1e6
    cpu = statistics.median((long[1] - short[1]) for short, long in pairs) / GODOT_FRAMES * 1e6
    return wall, cpu


def machine():
    model = platform.processor() or platform.machine()
    try:
        with open("/proc/cpuinfo") as info:
            for line in info:
                if line.startswith("model name"):
                    model = line.split(":", 1)[1].strip()
                    break
    except OSError:
        pass
    compiler = subprocess.run(["c++", "--version"], capture_output=True, text=True).stdout
    compiler = compiler.splitlines()[0] if compiler else "unknown compiler"
    load = os.getloadavg()[0]
    return (f"{model}, {os.cpu_count()} cores, Linux {platform.release()}, {compiler}, a load of "
            f"{load:.0f} when the run began")


def measure(builds):
    """Every figure for every build: a list (one per build) of dicts."""
    figures = [{} for _ in builds]

    def put(name, per_build):
        for i, value in enumerate(per_build):
            figures[i][name] = value

    frame = interleaved(builds, 3, lambda b: benchmark(b, "BM_Frame"))
    put("frame_us", [median_of(r, lambda x: x["cpu_s"] * 1e6) for r in frame])
    put("frame_allocs", [median_of(r, lambda x: x.get("allocs_per_frame", 0.0)) for r in frame])
    resume = interleaved(builds, 3, lambda b: benchmark(b, "BM_RoutineResume"))
    put("resume_ns", [median_of(r, lambda x: x["resume_time"] * 1e9) for r in resume])

    for place, temp in (("disk", None), ("memory", "/dev/shm")):
        if temp and not os.path.isdir(temp):
            continue
        match = interleaved(builds, 3, lambda b: benchmark(b, "BM_WholeMatch", temp))
        put(f"match_wall_ms_{place}", [median_of(r, lambda x: x["wall_s"] * 1e3) for r in match])
        put(f"match_cpu_ms_{place}", [median_of(r, lambda x: x["cpu_s"] * 1e3) for r in match])
        if place == "disk":
            put("game_s", [median_of(r, lambda x: x["game_s_per_match"]) for r in match])
            # Builds without the frame counter: the headless clock's 60 frames a game second.
            put("frames", [median_of(r, lambda x: x.get("frames_per_match",
                                                         60.0 * x["game_s_per_match"]))
                           for r in match])
            put("allocs", [median_of(r, lambda x: x["allocs_per_match"]) for r in match])
            put("walking_allocs", [median_of(r, lambda x: x["walking_allocs"]) for r in match])

    startup_args = ("--headless", "--quiet", "--max-seconds", "0.016")
    for build in builds:  # warm the page cache
        for _ in range(5):
            build.run(*startup_args)
    start = interleaved(builds, 60, lambda b: b.run(*startup_args))
    for runs in start:
        if any(r[0] != 0 for r in runs):
            sys.exit("figures.py: a start-up run failed")
    put("startup_ms", [median_of(r, lambda x: x[1] * 1000.0) for r in start])

    one = interleaved(builds, 5, lambda b: b.run("--headless", "--quiet", "--seed", "7",
                                                 "--autoplay", "--matches", "1", peak=True))
    put("rss_match_kib", [statistics.median(x[3] for x in r) if r[0][3] else None for r in one])

    long_args = ("--headless", "--quiet", "--seed", "42", "--autoplay",
                 "pick=random,kick=2,result=bonus", "--matches")
    ten = interleaved(builds, 1, lambda b: b.run(*long_args, "10", peak=True))
    thousand = interleaved(builds, 1, lambda b: b.run(*long_args, "1000", peak=True))
    put("rss_10_kib", [r[0][3] for r in ten])
    put("long_code", [r[0][0] for r in thousand])
    put("long_s", [r[0][1] for r in thousand])
    put("rss_1000_kib", [r[0][3] for r in thousand])

    put("size_headless", [stripped_size(b.runway) for b in builds])
    put("size_window", [stripped_size(os.path.join(b.folder, "runway-window")) for b in builds])
    return figures


def rows(f, godot):
    """(what, figure, goal, how) of the README table."""
    mib = 1024.0
    per_frame_us = f["match_cpu_ms_disk"] * 1000.0 / f["frames"]
    in_memory = "match_cpu_ms_memory" in f
    speed = f["game_s"] / (f["match_wall_ms_disk"] / 1000.0)
    table = [
        ("Engine frame: 1,000 nodes, 200 updates, 50 tweens, 20 routines",
         f"{f['frame_us']:.1f} us, {f['frame_allocs']:.0f} allocations", "<= 20 us, 0",
         "`runway_bench --benchmark_filter=BM_Frame`"),
        ("Resuming a step routine", f"{f['resume_ns']:.1f} ns, no allocation", "a few ns",
         "`runway_bench --benchmark_filter=BM_RoutineResume`"),
        ("Whole match, play tap back to the start screen (no trace, no transcript), saves on "
         "the disk",
         f"{f['match_wall_ms_disk']:.2f} ms wall / {f['match_cpu_ms_disk']:.2f} ms CPU for "
         f"{f['game_s']:.1f} game seconds ({f['frames']:,.0f} frames): {speed:,.0f} x real time",
         ">= 5,000 x, aim 10,000 x", "`runway_bench --benchmark_filter=BM_WholeMatch`"),
    ]
    if in_memory:
        table.append(
            ("The same, data folder in memory: the game's own CPU without the disk's",
             f"{f['match_wall_ms_memory']:.2f} ms wall / {f['match_cpu_ms_memory']:.2f} ms CPU",
             "", "`TMPDIR=/dev/shm runway_bench --benchmark_filter=BM_WholeMatch`"))
    table += [
        ("Allocations in a whole match", f"{f['allocs']:.0f}", "<= 100",
         "same benchmark, `allocs_per_match`"),
        ("Allocations in a walking frame after the first match",
         f"{f['walking_allocs']:.3f} a match", "0", "same benchmark, `walking_allocs`"),
    ]
    if godot:
        wall, cpu = godot
        in_memory_text = (f" ({f['match_cpu_ms_memory'] * 1000.0 / f['frames']:.2f} us with the "
                          "data folder in memory)" if in_memory else "")
        table.append(
            ("A frame of a whole headless match against the Godot 3 server's frame on the walk "
             "workload (`bench/godot_walk`)",
             f"{per_frame_us:.2f} us CPU{in_memory_text} against {wall:.2f} us wall "
             f"({cpu:.2f} us CPU): {per_frame_us / wall:.2f} of it",
             "<= 0.25", f"BM_WholeMatch CPU / `frames_per_match`; `godot3-server --fixed-fps 60 "
                        f"frames=N`, {GODOT_FRAMES:,} frames less 100"))
    else:
        table.append(("A frame of a whole headless match against the Godot 3 server's",
                      f"{per_frame_us:.2f} us CPU; the Godot 3 server not measured "
                      "(godot3-server is not installed)", "<= 0.25", ""))
    table += [
        ("Headless start-up, process start to the first frame with all content loaded",
         f"{f['startup_ms']:.1f} ms", "<= 12 ms",
         "`runway --headless --quiet --max-seconds 0.016`, median of 60"),
        ("Peak resident memory of a headless match",
         f"{f['rss_match_kib'] / mib:.1f} MiB" if f["rss_match_kib"] else "not measured (needs "
         "/usr/bin/time)",
         "<= 10 MiB", "`runway --headless --quiet --autoplay --matches 1`, median of 5"),
        ("Stripped programs", f"runway {f['size_headless'] / mib / mib:.2f} MiB"
         + (f", runway-window {f['size_window'] / mib / mib:.2f} MiB"
            if f["size_window"] else ""),
         "<= 2 MiB headless", "`strip -o /tmp/r build/runway && ls -l /tmp/r`"),
        ("1,000 autoplayed matches (pick=random, kick=2, result=bonus, seed 42)",
         f"{f['long_s']:.1f} s, exit {f['long_code']}"
         + (f"; peak resident memory {f['rss_1000_kib']:,} kB, against {f['rss_10_kib']:,} kB "
            "for 10 matches" if f["rss_1000_kib"] else ""),
         "no growth", "`runway --headless --quiet --autoplay pick=random,kick=2,result=bonus "
                      "--matches 1000`"),
    ]
    return table


def markdown(table, when, where):
    lines = [f"Measured {when} on {where}; Release build, medians. `python3 bench/figures.py "
             "--readme README.md` measures again and rewrites this table.", "",
             "| What | Figure | Goal | How |", "|---|---|---|---|"]
    lines += [f"| {what} | {figure} | {goal} | {how} |" for what, figure, goal, how in table]
    return "\n".join(lines)


def comparison(names, figures):
    keys = [k for k in figures[0] if all(isinstance(f.get(k), (int, float)) for f in figures)]
    lines = [f"| figure | {names[0]} | {names[1]} | ratio |", "|---|---|---|---|"]
    for key in keys:
        a, b = figures[0][key], figures[1][key]
        ratio = f"{a / b:.2f}" if b else ""
        lines.append(f"| {key} | {a:,.3f} | {b:,.3f} | {ratio} |")
    return "\n".join(lines)


def write_readme(path, text):
    with open(path, encoding="utf-8") as f:
        readme = f.read()
    pattern = re.compile(re.escape(BEGIN) + ".*?" + re.escape(END), re.S)
    if not pattern.search(readme):
        sys.exit(f"figures.py: {path} has no figures markers")
    readme = pattern.sub(lambda _: f"{BEGIN}\n{text}\n{END}", readme)
    with open(path, "w", encoding="utf-8") as f:
        f.write(readme)


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--build", default=os.path.join(REPO, "build-release"))
    parser.add_argument("--compare")
    parser.add_argument("--readme")
    args = parser.parse_args()

    ensure_release_build(args.build)
    builds = [Build(args.build)] + ([Build(args.compare)] if args.compare else [])
    when = datetime.date.today().isoformat()
    where = machine()
    try:
        figures = measure(builds)
        godot = godot_frame()
    finally:
        for build in builds:
            shutil.rmtree(build.scratch, ignore_errors=True)
    text = markdown(rows(figures[0], godot), when, where)
    print(text)
    if args.compare:
        print()
        print(comparison([args.build, args.compare], figures))
    if args.readme:
        write_readme(args.readme, text)


if __name__ == "__main__":
    main()
