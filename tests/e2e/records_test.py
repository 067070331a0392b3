#!/usr/bin/env python3
"""The calibration records of the real program, read back with Python's csv module: a demo run
against its built-in emulator, a SIGKILL in the middle of a visit, a records folder that cannot
be made, and a console that never says its serial number.

Usage: records_test.py TRIMORA DONGLE_SIM SCRATCH"""
import csv
import io
import os
import shutil
import signal
import subprocess
import sys
import time
import unittest

TRIMORA, DONGLE_SIM, SCRATCH = sys.argv[1:4]
COLUMNS = ["date_time", "console_id", "console_serial", "console_version", "dongle_serial",
           "dongle_version", "port", "point", "level", "target_kmh", "seconds_at_point",
           "seconds_in_zone", "longest_stretch_s", "mean_kmh", "lowest_kmh", "highest_kmh",
           "held"]
LEVELS = {"P1": "100", "P2": "60", "P3": "0"}
DWELL_S = 8.0  # the demo console presses "next point" every 8 s


def scratch(name):
    path = os.path.join(SCRATCH, name)
    shutil.rmtree(path, ignore_errors=True)
    os.makedirs(path)
    return path


def environment(home):
    env = dict(os.environ, QT_QPA_PLATFORM="offscreen")
    for var, sub in (("XDG_RUNTIME_DIR", "runtime"), ("XDG_CONFIG_HOME", "config"),
                     ("XDG_DATA_HOME", "data")):
        env[var] = os.path.join(home, sub)
        os.makedirs(env[var], exist_ok=True)
    os.chmod(env["XDG_RUNTIME_DIR"], 0o700)
    return env


def start(args, home):
    return subprocess.Popen([TRIMORA] + args, env=environment(home), stdout=subprocess.PIPE,
                            stderr=subprocess.PIPE, text=True)


def day_files(folder):
    return sorted(f for f in os.listdir(folder) if f.endswith(".csv")) if os.path.isdir(
        folder) else []


def read_rows(folder):
    files = day_files(folder)
    rows = []
    for name in files:
        with open(os.path.join(folder, name), newline="", encoding="utf-8") as f:
            reader = csv.reader(f)
            assert next(reader) == COLUMNS
            rows += list(reader)
    return [dict(zip(COLUMNS, r)) for r in rows]


def read_bytes(folder):
    with open(os.path.join(folder, day_files(folder)[0]), "rb") as f:
        return f.read()


def wait_for_rows(folder, count, timeout):
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        try:
            if len(read_rows(folder)) >= count:
                return True
        except (StopIteration, AssertionError, OSError):
            pass
        time.sleep(0.1)
    return False


def levels_sent(demo_log):
    """The resistance levels the program sent to console 1, each change once, in order."""
    levels = []
    with open(demo_log) as f:
        for line in f:
            frame = line.split()[1]
            if frame.startswith("3E10") and len(frame) >= 14:
                level = str(int(frame[10:12], 16))
                if not levels or levels[-1] != level:
                    levels.append(level)
    return levels


class Records(unittest.TestCase):
    def check_row(self, row):
        self.assertEqual(list(row), COLUMNS)
        self.assertRegex(row["date_time"], r"^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d[+-]\d\d:\d\d$")
        self.assertEqual(row["level"], LEVELS[row["point"]])
        self.assertEqual(float(row["target_kmh"]), {"P1": 20, "P2": 30, "P3": 40}[row["point"]])
        at, zone, longest = (float(row[c]) for c in
                             ("seconds_at_point", "seconds_in_zone", "longest_stretch_s"))
        self.assertLessEqual(longest, zone)
        self.assertLessEqual(zone, at)
        self.assertEqual(row["held"], "yes" if longest >= 3.0 else "no")
        low, mean, high = (float(row[c]) for c in ("lowest_kmh", "mean_kmh", "highest_kmh"))
        self.assertLessEqual(low, mean + 0.05)
        self.assertLessEqual(mean, high + 0.05)

    def test_a_demo_run_keeps_one_line_per_visit_as_the_console_rode(self):
        home = scratch("demo")
        records, demo_log = os.path.join(home, "records"), os.path.join(home, "demo.log")
        program = start(["--demo", "--records", records, "--demo-log", demo_log], home)
        try:
            # The console joins about half a second after start and rides P1 and P2 fully.
            self.assertTrue(wait_for_rows(records, 2, 40), program.stderr)
            time.sleep(2.0)  # into P3
        finally:
            program.send_signal(signal.SIGTERM)  # closes as the operator does
            out, err = program.communicate(timeout=20)
        self.assertEqual(program.returncode, 0, err)
        rows = read_rows(records)
        self.assertEqual([r["point"] for r in rows], ["P1", "P2", "P3"])
        for row in rows:
            self.check_row(row)
            self.assertEqual((row["console_id"], row["console_serial"], row["console_version"]),
                             ("1", "0x00A001", "0x12"))
            self.assertEqual((row["dongle_serial"], row["dongle_version"]), ("0x0A0B0C", "0x78"))
        # The points visited are the levels the program sent the dongle, in the same order.
        self.assertEqual([LEVELS[r["point"]] for r in rows], levels_sent(demo_log))
        # Whole visits last the console's dwell and hold the point; the one cut short by the
        # signal does not.
        for row in rows[:2]:
            self.assertAlmostEqual(float(row["seconds_at_point"]), DWELL_S, delta=0.6)
            self.assertEqual(row["held"], "yes")
        self.assertLess(float(rows[2]["seconds_at_point"]), 3.5)
        self.assertEqual(rows[2]["held"], "no")
        raw = read_bytes(records)
        self.assertTrue(raw.endswith(b"\n") and b"\r" not in raw)

        day = day_files(records)[0][:-4]
        summary = subprocess.run([TRIMORA, "--records-summary", day, "--records", records],
                                 env=environment(home), capture_output=True, text=True,
                                 timeout=20)
        self.assertEqual(summary.returncode, 0, summary.stderr)
        lines = summary.stdout.splitlines()
        self.assertEqual(lines[0], "Calibration records of %s:" % day)
        self.assertRegex(lines[1], r"^console 0x00A001: \d\d:\d\d:\d\d to \d\d:\d\d:\d\d, "
                                   r"held P1 P2, not held P3$")
        self.assertEqual(len(lines), 2)
        self.assertTrue(summary.stdout.isascii())

    def test_sigkill_in_a_visit_leaves_every_earlier_line_whole(self):
        home = scratch("kill")
        records = os.path.join(home, "records")
        program = start(["--demo", "--records", records], home)
        try:
            self.assertTrue(wait_for_rows(records, 1, 30))
            time.sleep(3.0)  # in the middle of the P2 visit
            before = read_bytes(records)
        finally:
            program.kill()
            program.communicate(timeout=20)
        self.assertEqual(program.returncode, -signal.SIGKILL)
        after = read_bytes(records)
        self.assertEqual(after, before)
        self.assertTrue(after.endswith(b"\n"))
        rows = read_rows(records)
        self.assertEqual([r["point"] for r in rows], ["P1"])
        self.check_row(rows[0])

    def test_a_folder_that_cannot_be_made_is_said_once_and_changes_nothing_else(self):
        home = scratch("unwritable")
        blocker = os.path.join(home, "plain-file")
        with open(blocker, "w") as f:
            f.write("not a folder\n")
        demo_log = os.path.join(home, "demo.log")
        program = start(["--demo", "--records", os.path.join(blocker, "records"),
                         "--demo-log", demo_log, "--quit-after", "12"], home)
        out, err = program.communicate(timeout=40)
        self.assertEqual(program.returncode, 0, err)
        said = [l for l in err.splitlines() if "calibration record" in l]
        self.assertEqual(len(said), 1, err)
        self.assertIn("cannot keep calibration records in " + blocker, said[0])
        # The calibration went on: the console was followed through two points.
        self.assertEqual(levels_sent(demo_log)[:2], ["100", "60"])

    def test_a_console_that_never_says_its_serial_number_is_recorded_without_it(self):
        home = scratch("anonymous")
        records = os.path.join(home, "records")
        sim = subprocess.Popen([DONGLE_SIM, "--stay", "--no-console-identity", "--speed", "20",
                                "--lag", "0", "--join-delay", "200"],
                               stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                               stderr=subprocess.DEVNULL, text=True)
        try:
            port = sim.stdout.readline().strip()
            program = start(["--port", port, "--records", records, "--quit-after", "6"], home)
            out, err = program.communicate(timeout=40)
        finally:
            sim.terminate()
            sim.communicate(timeout=10)
        self.assertEqual(program.returncode, 0, err)
        rows = read_rows(records)
        self.assertEqual(len(rows), 1, rows)
        self.check_row(rows[0])
        self.assertEqual((rows[0]["console_id"], rows[0]["console_serial"],
                          rows[0]["console_version"]), ("1", "", ""))
        self.assertEqual(rows[0]["dongle_serial"], "0x0A0B0C")
        self.assertEqual(rows[0]["port"], port)
        self.assertEqual(rows[0]["point"], "P1")
        self.assertGreater(float(rows[0]["seconds_at_point"]), 1.0)


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1], verbosity=2)
