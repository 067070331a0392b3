"""Turns one benchmark run into the summary table: reads the line benchmark's JSON lines, the idle
figures and Google Benchmark's JSON, prints the summary and writes it as Markdown.

usage: report.py WORK_DIR OUT_FILE  (WORK_DIR holds line.jsonl, idle.jsonl, startup.jsonl,
replug.jsonl, absent.jsonl, micro.json, machine.json)

Every figure of the ratios table comes with its spread over the rounds: the median, least and
greatest of the figure taken round by round (a ratio between contenders from the runs of the same
round), so that a target is judged by the figures and not by one run.
"""

import json
import math
import os
import sys

LINE_RATE_FPS = 115200 / 10 / 11  # 10 bits per byte on the line, 11 bytes per measure frame
PEERS = ["qt", "pyserial"]
NAMES = {"limit": "limit (poll+read thread)", "ours": "ours (TComPort + protocol)",
         "qt": "Qt QSerialPort", "pyserial": "pyserial"}


def load_lines(path):
    if not os.path.exists(path):
        return []
    with open(path) as f:
        return [json.loads(line) for line in f if line.strip()]


def fmt(v, digits=1):
    if v is None or (isinstance(v, float) and math.isnan(v)):
        return "n/a"
    if abs(v) >= 1e6:
        return "{:,.0f}".format(v)
    return "{:,.{d}f}".format(v, d=digits)


def ratio(a, b):
    if a is None or b is None or b == 0:
        return None
    return a / b


def percentile(sorted_values, p):
    if not sorted_values:
        return None
    k = max(1, min(len(sorted_values), math.ceil(p / 100.0 * len(sorted_values))))
    return sorted_values[k - 1]


def pool(runs, work):
    """One record per contender and phase from all its rounds."""
    groups = {}
    for r in runs:
        groups.setdefault((r["contender"], r["phase"]), []).append(r)
    by = {}
    for (contender, phase), rs in groups.items():
        total = lambda key: sum(r.get(key) or 0 for r in rs)
        p = {"contender": contender, "phase": phase, "rounds": len(rs)}
        for key in ("written", "decoded", "lost", "duplicates", "corrupt"):
            p[key] = total(key)
        if phase == "latency":
            path = os.path.join(work, contender + ".latency-samples")
            samples = []
            if os.path.exists(path):
                with open(path) as f:
                    samples = sorted(int(line) for line in f if line.strip())
            for name, q in (("p50_us", 50), ("p99_us", 99)):
                v = percentile(samples, q)
                p[name] = None if v is None else v / 1000.0
            p["max_us"] = samples[-1] / 1000.0 if samples else None
        elif phase == "flood":
            seconds = total("seconds")
            p["seconds"] = seconds
            p["frames_per_s"] = p["decoded"] / seconds if seconds > 0 else None
            cpu_ns = sum((r.get("cpu_ns_per_frame") or 0) * (r.get("decoded") or 0) for r in rs)
            p["cpu_ns_per_frame"] = cpu_ns / p["decoded"] if p["decoded"] and cpu_ns else None
        else:
            cpu_ms, wall_s = total("cpu_ms"), total("wall_s")
            p["cpu_ms_per_10k"] = cpu_ms * 10000.0 / p["decoded"] if p["decoded"] else None
            p["core_percent"] = 100.0 * cpu_ms / 1000.0 / wall_s if wall_s > 0 else None
        by[(contender, phase)] = p
    return by


def median(values):
    values = sorted(v for v in values if v is not None)
    if not values:
        return None
    mid = len(values) // 2
    return values[mid] if len(values) % 2 else (values[mid - 1] + values[mid]) / 2


def run_value(r, key):
    """One run's figure: the line driver's own, or made from its fields as pool() makes it."""
    if key == "core_percent" and r.get("phase") == "linerate":
        wall_s = r.get("wall_s") or 0
        return 100.0 * (r.get("cpu_ms") or 0) / 1000.0 / wall_s if wall_s > 0 else None
    v = r.get(key)
    return None if isinstance(v, float) and math.isnan(v) else v


def rounds_of(runs):
    """contender, phase -> its runs in the order they ran (round 1 first)."""
    by = {}
    for r in runs:
        by.setdefault((r["contender"], r["phase"]), []).append(r)
    return by


def table(header, rows):
    out = ["| " + " | ".join(header) + " |", "|" + "---|" * len(header)]
    out += ["| " + " | ".join(str(c) for c in r) + " |" for r in rows]
    return out


def main():
    work, out_path = sys.argv[1], sys.argv[2]
    with open(os.path.join(work, "machine.json")) as f:
        machine = json.load(f)
    runs = load_lines(os.path.join(work, "line.jsonl"))
    idle = load_lines(os.path.join(work, "idle.jsonl"))
    startup = load_lines(os.path.join(work, "startup.jsonl"))
    replug = load_lines(os.path.join(work, "replug.jsonl"))
    absent_program = load_lines(os.path.join(work, "absent.jsonl"))
    micro = []
    micro_path = os.path.join(work, "micro.json")
    if os.path.exists(micro_path):
        with open(micro_path) as f:
            micro = json.load(f).get("benchmarks", [])

    by = pool(runs, work)
    by_round = rounds_of(runs)

    def per_round(c, phase, key):
        return [run_value(r, key) for r in by_round.get((c, phase), [])]

    def per_round_ratio(phase, key, a="ours", b="limit"):
        """The ratio a / b of each round, from the two contenders' runs of that round."""
        return [ratio(x, y) for x, y in zip(per_round(a, phase, key), per_round(b, phase, key))]
    contenders = [c for c in ["limit", "ours", "qt", "pyserial"]
                  if any(k[0] == c for k in by)]

    def get(c, phase, key):
        r = by.get((c, phase))
        return None if r is None else r.get(key)

    def wrong(c):
        # frames whose values were never written, or delivered twice: spliced or repeated data
        values = [get(c, p, k) for p in ("latency", "flood", "linerate")
                  for k in ("corrupt", "duplicates")]
        values = [v for v in values if v is not None]
        return sum(values) if values else None

    lines = ["# Benchmark results", ""]
    lines += ["Machine: {cpu}, {cores} cores, kernel {kernel}, {compiler}, build {build}.".format(
        **machine),
        "Load average (1/5/15 min) at start: {}; at end: {}.".format(
            machine["load_start"], machine.get("load_end", "n/a")),
        "Run: {} ({}, {} round(s) per phase, contenders in turn within each round).".format(
            machine["date"], "quick" if machine["quick"] else "full", machine.get("rounds", 1)),
        ""]

    lines += ["## Line path", "",
              "Latency: last byte of a measure frame written at the pty master to its decoded "
              "values on the consuming thread, frames {} us apart. Throughput: the writer floods; "
              "frames decoded per second from the first byte written to the last frame decoded, "
              "and the consumer's CPU per frame meanwhile. "
              "CPU: user + system of the whole consumer process at the dongle's line rate "
              "({:.0f} frames/s).".format(machine.get("spacing_us", 1000), LINE_RATE_FPS), ""]
    rows = []
    for c in contenders:
        fps = get(c, "flood", "frames_per_s")
        rows.append([NAMES[c], fmt(get(c, "latency", "p50_us")), fmt(get(c, "latency", "p99_us")),
                     fmt(get(c, "latency", "max_us")),
                     fmt(get(c, "latency", "lost"), 0),
                     fmt(fps, 0), fmt(ratio(fps, LINE_RATE_FPS), 0),
                     fmt(get(c, "flood", "lost"), 0), fmt(get(c, "flood", "cpu_ns_per_frame"), 0),
                     fmt(wrong(c), 0),
                     fmt(get(c, "linerate", "cpu_ms_per_10k")),
                     fmt(get(c, "linerate", "core_percent"), 2)])
    lines += table(["contender", "p50 us", "p99 us", "max us", "lost (latency)", "frames/s flood",
                    "x line rate", "lost (flood)", "flood CPU ns / frame", "wrong", "CPU ms / 10k frames", "% of a core"], rows)
    lines.append("")

    if idle:
        lines += ["## Idle", "",
                  "The stack on its port with the refresh timer at 1000 ms. silent: the dongle "
                  "never answers (the probe fails, the port stays open), each tick is handed "
                  "over and finds nothing to send; "
                  "console: one console has joined, each tick sends the resistance frame. CPU of "
                  "the whole process (the dongle runs in another) over the stated wall time, "
                  "scaled to one minute.", ""]
        rows = [[NAMES.get(r["contender"], r["contender"]) + ", " + r["case"], fmt(r["wall_s"]),
                 fmt(r["cpu_ms"], 2), fmt(r["cpu_ms_per_min"], 2), fmt(r["core_percent"], 3),
                 fmt(r.get("frames_sent"), 0)] for r in idle]
        lines += table(["contender", "wall s", "CPU ms", "CPU ms / min", "% of a core",
                        "frames sent"], rows)
        lines.append("")

    startup_ms = median([r.get("startup_ms") for r in startup])
    rss = median([r.get("rss_kib") for r in startup])
    minimal_rss = median([r.get("minimal_rss_kib") for r in startup])
    if startup:
        lines += ["## Start-up and memory", "",
                  "The program (`trimora --port` to the emulator) on a virtual display (Xvfb). "
                  "Start-up: from launching it to the emulator logging the host's open-registration "
                  "frame, minus the {:.0f} ms of waits the start-up sequence prescribes; window: "
                  "from launching it to its window being mapped. Memory: its resident memory "
                  "(VmRSS) with one console streaming, against a minimal Qt Widgets program (one "
                  "window, one label) built the same way. Medians of the rounds in the last "
                  "line.".format(startup[0].get("prescribed_waits_ms", 2400)), ""]
        rows = [[r["round"], fmt(r["to_registration_ms"]), fmt(r["startup_ms"]),
                 fmt(r["to_window_ms"]), fmt(r["rss_kib"] / 1024.0),
                 fmt(r["minimal_rss_kib"] / 1024.0)] for r in startup]
        rows.append(["median", fmt(median([r["to_registration_ms"] for r in startup])),
                     fmt(startup_ms), fmt(median([r["to_window_ms"] for r in startup])),
                     fmt(rss / 1024.0), fmt(minimal_rss / 1024.0)])
        lines += table(["round", "to registration ms", "start-up ms (less waits)",
                        "to window shown ms", "program MiB", "minimal Qt MiB"], rows)
        lines.append("")

    replugs = [r for r in replug if r.get("case") == "replug"]
    absent = [r for r in replug if r.get("case") == "absent"]
    lost_by_round = {r["round"]: r.get("unplug_to_lost_ms") for r in replug
                     if r.get("case") == "unplug"}
    lost_ms = median(list(lost_by_round.values()))
    # A loss never noticed is the fault this figure exists to show: the median must not hide it.
    losses_missed = sum(1 for v in lost_by_round.values() if v is None)
    replug_less = median([r["less_waits_ms"] for r in replugs])
    replug_from_probe = median([r["probe_to_measure_less_waits_ms"] for r in replugs])
    if replug:
        lines += ["## Dongle away and back", "",
                  "The protocol with its dongle search, as the window runs them, against the emulator "
                  "behind a link that goes with an unplug and comes back with a replug (console "
                  "joining at once, measures every 10 ms). From the replug to the first measure "
                  "on the GUI thread, less the {} ms of waits the probe and the start-up sequence "
                  "prescribe. The search looks at once when a node appears in /dev or in the "
                  "link's folder (inotify), else once a second (replug to probe). Unplug: from "
                  "the unplug after that round to the search's notice of the loss. Absent: CPU of "
                  "the process while the search waits for a dongle that is not there.".format(
                      replugs[0]["prescribed_waits_ms"] if replugs else 800), ""]
        rows = [[r["round"], fmt(r["replug_to_measure_ms"]), fmt(r["replug_to_probe_ms"]),
                 fmt(r["less_waits_ms"]), fmt(r["probe_to_measure_less_waits_ms"]),
                 fmt(lost_by_round.get(r["round"]))]
                for r in replugs]
        if replugs:
            rows.append(["median", fmt(median([r["replug_to_measure_ms"] for r in replugs])),
                         fmt(median([r["replug_to_probe_ms"] for r in replugs])),
                         fmt(replug_less), fmt(replug_from_probe), fmt(lost_ms)])
        lines += table(["replug", "to first measure ms", "to probe ms", "less waits ms",
                        "from probe, less waits ms", "unplug to loss noticed ms"], rows)
        for r in absent:
            lines += ["", "Absent dongle (the protocol and its search in the benchmark's own "
                      "process): {} ms of CPU over {} s, {} % of a core.".format(
                          fmt(r["cpu_ms"], 2), fmt(r["wall_s"]), fmt(r["core_percent"], 4))]
        lines.append("")

    absent_percents = [r["core_percent"] for r in absent_program]
    if absent_program:
        lines += ["## The program waiting for an absent dongle", "",
                  "The real program (`trimora --port` to a path where no device is, on a virtual "
                  "display) once its start-up search has ended: the run time of all its threads "
                  "as the scheduler counts it (`/proc/PID/task/*/schedstat`) over the stated wall "
                  "time. Source: what its trace says the search listens to.", ""]
        rows = [[r["round"], fmt(r["wall_s"]), fmt(r["cpu_ms"], 3), fmt(r["core_percent"], 4),
                 r.get("threads", ""), r.get("source", "")] for r in absent_program]
        rows.append(["median", "", fmt(median([r["cpu_ms"] for r in absent_program]), 3),
                     fmt(median(absent_percents), 4), "", ""])
        lines += table(["round", "wall s", "CPU ms", "% of a core", "threads", "source"], rows)
        lines.append("")

    if micro:
        lines += ["## Micro-benchmarks", ""]
        rows = []
        for b in micro:
            if b.get("run_type") == "aggregate":
                continue
            rate = b.get("bytes_per_second")
            items = b.get("items_per_second")
            rows.append([b["name"], fmt(b.get("cpu_time"), 1) + " " + b.get("time_unit", ""),
                         fmt(rate / 1e6, 1) if rate else "", fmt(items, 0) if items else ""])
        lines += table(["benchmark", "CPU time per iteration", "MB/s", "frames/s"], rows)
        lines.append("")

    summary = []
    if ("ours", "latency") in by:
        lines += ["## Ratios and targets", ""]
        rows = []

        def digits(v):
            return 3 if v is not None and abs(v) < 1 else 2

        def add(what, value, rounds, target_text, ok):
            spread = [v for v in (rounds or []) if v is not None]
            low = min(spread) if spread else None
            high = max(spread) if spread else None
            rows.append([what, fmt(value, digits(value)), fmt(median(spread), digits(value)),
                         fmt(low, digits(value)), fmt(high, digits(value)), len(spread),
                         target_text, "n/a" if ok is None else ("met" if ok else "MISSED")])

        p50, p99 = get("ours", "latency", "p50_us"), get("ours", "latency", "p99_us")
        r = ratio(p50, get("limit", "latency", "p50_us"))
        add("latency p50 ours / limit", r, per_round_ratio("latency", "p50_us"), "<= 1.15",
            None if r is None else r <= 1.15)
        add("latency p99 ours (us)", p99, per_round("ours", "latency", "p99_us"), "< 1000",
            None if p99 is None else p99 < 1000)
        for peer in PEERS:
            for key in ["p50_us", "p99_us"]:
                r = ratio(get("ours", "latency", key), get(peer, "latency", key))
                add("latency {} ours / {}".format(key[:3], peer), r,
                    per_round_ratio("latency", key, b=peer), "< 1", None if r is None else r < 1)
        fps, lost = get("ours", "flood", "frames_per_s"), get("ours", "flood", "lost")
        add("throughput ours / line rate", ratio(fps, LINE_RATE_FPS),
            [ratio(v, LINE_RATE_FPS) for v in per_round("ours", "flood", "frames_per_s")], ">= 100",
            None if fps is None else fps >= 100 * LINE_RATE_FPS)
        add("frames lost ours (flood)", lost, per_round("ours", "flood", "lost"), "0",
            None if lost is None else lost == 0)
        bad = wrong("ours")
        runs_by_phase = [by_round.get(("ours", p), []) for p in ("latency", "flood", "linerate")]
        bad_rounds = [sum((r.get("corrupt") or 0) + (r.get("duplicates") or 0)
                          for runs_of_phase in runs_by_phase for r in runs_of_phase[i:i + 1])
                      for i in range(max(len(x) for x in runs_by_phase))]
        add("frames corrupted or repeated ours (all phases)", bad, bad_rounds, "0",
            None if bad is None else bad == 0)
        r = ratio(fps, get("limit", "flood", "frames_per_s"))
        add("throughput ours / limit", r, per_round_ratio("flood", "frames_per_s"), ">= 0.9",
            None if r is None else r >= 0.9)
        r = ratio(fps, get("qt", "flood", "frames_per_s"))
        add("throughput ours / qt", r, per_round_ratio("flood", "frames_per_s", b="qt"), ">= 1",
            None if r is None else r >= 1)
        add("throughput ours / pyserial", ratio(fps, get("pyserial", "flood", "frames_per_s")),
            per_round_ratio("flood", "frames_per_s", b="pyserial"), "", None)
        r = ratio(get("ours", "flood", "cpu_ns_per_frame"),
                  get("qt", "flood", "cpu_ns_per_frame"))
        add("flood CPU per frame ours / qt", r,
            per_round_ratio("flood", "cpu_ns_per_frame", b="qt"), "", None)
        cpu = get("ours", "linerate", "core_percent")
        add("CPU at line rate ours (% of a core)", cpu,
            per_round("ours", "linerate", "core_percent"), "", None)
        r = ratio(cpu, get("limit", "linerate", "core_percent"))
        add("CPU ours / limit", r, per_round_ratio("linerate", "core_percent"), "<= 1.25",
            None if r is None else r <= 1.25)
        for peer in PEERS:
            add("CPU ours / " + peer, ratio(cpu, get(peer, "linerate", "core_percent")),
                per_round_ratio("linerate", "core_percent", b=peer), "", None)
        for x in idle:
            if x["contender"] == "ours":
                v = x["core_percent"]
                add("idle ours, {} (% of a core)".format(x["case"]), v, [v], "< 0.1", v < 0.1)
        if startup_ms is not None:
            add("start-up ours, less prescribed waits (ms)", startup_ms,
                [r.get("startup_ms") for r in startup], "<= 100",
                startup_ms <= 100)
        if replug_less is not None:
            add("replug to first measure ours, less prescribed waits (ms)", replug_less,
                [r["less_waits_ms"] for r in replugs], "<= 200", replug_less <= 200)
            add("the same from the search's probe (ms)", replug_from_probe,
                [r["probe_to_measure_less_waits_ms"] for r in replugs], "<= 200",
                replug_from_probe <= 200)
        if lost_by_round:
            add("unplug to loss noticed ours (ms; {} of {} unplugs never noticed)".format(
                losses_missed, len(lost_by_round)), lost_ms, list(lost_by_round.values()),
                "<= 100, every one noticed",
                losses_missed == 0 and lost_ms is not None and lost_ms <= 100)
        for x in absent:
            v = x["core_percent"]
            add("absent dongle, search waiting in the bench's process (% of a core)", v, [v],
                "< 0.1", v < 0.1)
        if absent_percents:
            # Every round must meet it: the program waits like this for hours.
            v = median(absent_percents)
            add("absent dongle, the program waiting (% of a core)", v, absent_percents,
                "<= 0.01 in every round", max(absent_percents) <= 0.01)
        r = ratio(rss, minimal_rss)
        if r is not None:
            add("memory ours / minimal Qt Widgets", r,
                [ratio(x.get("rss_kib"), x.get("minimal_rss_kib")) for x in startup], "<= 1.25",
                r <= 1.25)
        lines += ["Value: the figure of the run (rounds pooled, or their median); median, min "
                  "and max: the same figure round by round.", ""]
        lines += table(["figure", "value", "median", "min", "max", "rounds", "target", "status"],
                       rows)
        lines.append("")
        summary = rows

    text = "\n".join(lines) + "\n"
    with open(out_path, "w") as f:
        f.write(text)
    print(text)
    missing = [r[0] for r in summary if r[-1] == "MISSED"]
    if missing:
        print("targets missed in this run: " + "; ".join(missing))


if __name__ == "__main__":
    main()
