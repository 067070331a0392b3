"""The real program waiting for a dongle that is not there: the CPU it takes, from the
scheduler's own counters.

Each round launches `PROGRAM --port MISSING` (per-user folders in WORK, on the display it is
given), lets its start-up search end, then sums the run time of all its threads from
/proc/PID/task/*/schedstat (nanoseconds, as the scheduler counts them) at the start and at the end
of SECONDS of wall time. Prints one JSON line per round.

usage: absent_cpu.py PROGRAM WORK SECONDS ROUNDS [SETTLE_SECONDS]
"""

import json
import os
import signal
import subprocess
import sys
import time


def run_ns(pid):
    """Run time of every thread of the process now, in ns; threads that ended are not counted."""
    total = 0
    task_dir = "/proc/{}/task".format(pid)
    for tid in os.listdir(task_dir):
        try:
            with open(os.path.join(task_dir, tid, "schedstat")) as f:
                total += int(f.read().split()[0])
        except (FileNotFoundError, ProcessLookupError):
            pass
    return total


def threads(pid):
    return len(os.listdir("/proc/{}/task".format(pid)))


def one_round(program, work, seconds, settle, index):
    home = os.path.join(work, "absent-{}".format(index))
    os.makedirs(home, exist_ok=True)
    env = dict(os.environ)
    for name in ("XDG_CONFIG_HOME", "XDG_RUNTIME_DIR", "XDG_DATA_HOME", "XDG_STATE_HOME"):
        env[name] = home
    os.chmod(home, 0o700)
    missing = os.path.join(home, "ttyDONGLE")
    trace = os.path.join(home, "trace.txt")
    proc = subprocess.Popen([program, "--port", missing, "--trace", trace], env=env,
                            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    try:
        time.sleep(settle)
        if proc.poll() is not None:
            raise SystemExit("absent_cpu.py: the program ended with status {}".format(proc.returncode))
        wall0, cpu0 = time.monotonic(), run_ns(proc.pid)
        time.sleep(seconds)
        cpu1, wall1 = run_ns(proc.pid), time.monotonic()
        count = threads(proc.pid)
    finally:
        proc.send_signal(signal.SIGTERM)
        try:
            proc.wait(10)
        except subprocess.TimeoutExpired:
            proc.kill()
            proc.wait()
    # The trace says which source of device events the search used.
    source = ""
    if os.path.exists(trace):
        with open(trace, encoding="utf-8", errors="replace") as f:
            for line in f:
                if "device events:" in line or "dongle search:" in line:
                    source = line.split(" ", 1)[-1].strip()
    wall_s = wall1 - wall0
    cpu_ms = max(cpu1 - cpu0, 0) / 1e6
    return {"case": "absent-program", "round": index, "wall_s": round(wall_s, 3),
            "cpu_ms": round(cpu_ms, 4), "core_percent": round(100.0 * cpu_ms / (wall_s * 1000.0), 5),
            "threads": count, "source": source}


def main():
    program, work, seconds, rounds = sys.argv[1], sys.argv[2], float(sys.argv[3]), int(sys.argv[4])
    settle = float(sys.argv[5]) if len(sys.argv) > 5 else 6.0
    for index in range(1, rounds + 1):
        print(json.dumps(one_round(program, work, seconds, settle, index)), flush=True)


if __name__ == "__main__":
    main()
