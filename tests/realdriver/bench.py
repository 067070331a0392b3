#!/usr/bin/env python3
"""The host side of the real-driver bench: the dongle emulator on a pseudo-terminal that QEMU's
emulated FT232 adapter carries into the guest, the guest under QEMU, and the QEMU monitor (QMP)
that pulls and plugs the adapter when the guest's checks ask for it. The guest's results and the
host's own (what reached the emulator) make the verdict. Every process started here is ended here.
"""
import argparse
import base64
import json
import os
import re
import signal
import socket
import subprocess
import sys
import threading
import time
import zlib

DONGLE_DEVICE = "usb-serial,chardev=ftdi0,id=dongle,bus=xhci.0,port=1,serial=FT12345"
# An adapter whose far end never answers (a pseudo-terminal held here), to take ttyUSB0 while the
# dongle is out. QEMU plugs an adapter only while its host end is connected: a null one never is.
OTHER_DEVICE = "usb-serial,chardev=other0,id=other,bus=xhci.0,port=2,serial=FT99999"
MEASURES_START = "3E130001010021"
RESISTANCE = "3E100002"


def png_pixels(data):
    """The rows of an 8-bit RGB or RGBA PNG (what Qt saves), as lists of (r, g, b)."""
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        raise ValueError("not a PNG")
    pos, idat = 8, b""
    while pos < len(data):
        length = int.from_bytes(data[pos:pos + 4], "big")
        kind, body = data[pos + 4:pos + 8], data[pos + 8:pos + 8 + length]
        if kind == b"IHDR":
            width, height = int.from_bytes(body[0:4], "big"), int.from_bytes(body[4:8], "big")
            depth, colour, interlace = body[8], body[9], body[12]
        elif kind == b"IDAT":
            idat += body
        pos += 12 + length
    if depth != 8 or colour not in (2, 6) or interlace:
        raise ValueError(f"a PNG this bench does not read (depth {depth}, colour {colour})")
    step = 3 if colour == 2 else 4
    raw, stride = zlib.decompress(idat), width * step
    rows, previous = [], bytearray(stride)
    for y in range(height):
        kind, line = raw[y * (stride + 1)], bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        for i in range(stride):
            left = line[i - step] if i >= step else 0
            up, corner = previous[i], previous[i - step] if i >= step else 0
            if kind == 1:
                line[i] = (line[i] + left) & 0xFF
            elif kind == 2:
                line[i] = (line[i] + up) & 0xFF
            elif kind == 3:
                line[i] = (line[i] + (left + up) // 2) & 0xFF
            elif kind == 4:
                p = left + up - corner
                pa, pb, pc = abs(p - left), abs(p - up), abs(p - corner)
                line[i] = (line[i] + (left if pa <= pb and pa <= pc else up if pb <= pc else corner)) & 0xFF
        rows.append([tuple(line[x:x + 3]) for x in range(0, stride, step)])
        previous = line
    return rows


class Emulator:
    """trimora-dongle-sim with one console, every frame the host sends timed as it arrives."""

    def __init__(self, program, link):
        self.frames = []  # (monotonic time, hex)
        self.lock = threading.Lock()
        self.process = subprocess.Popen(
            [program, "--link", link, "--consoles", "1", "--speed", "25", "--join-delay", "300",
             "--stay", "--echo"],
            stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True)
        self.slave = self.process.stdout.readline().strip()
        if not self.slave:
            raise RuntimeError("the emulator did not start")
        threading.Thread(target=self._read, daemon=True).start()

    def _read(self):
        for line in self.process.stdout:
            if line.startswith("host "):
                with self.lock:
                    self.frames.append((time.monotonic(), line[5:].strip()))

    def since(self, start):
        with self.lock:
            return [(t, f) for t, f in self.frames if t >= start]


class Monitor:
    """QMP: commands and their replies, and the DEVICE_DELETED events."""

    def __init__(self, path):
        self.sock = connect_unix(path, 30)
        self.file = self.sock.makefile("r")
        self.replies = []
        self.deleted = set()
        self.cond = threading.Condition()
        json.loads(self.file.readline())  # greeting
        threading.Thread(target=self._read, daemon=True).start()
        self.command("qmp_capabilities")

    def _read(self):
        for line in self.file:
            message = json.loads(line)
            with self.cond:
                if message.get("event") == "DEVICE_DELETED":
                    self.deleted.add(message.get("data", {}).get("device"))
                elif "return" in message or "error" in message:
                    self.replies.append(message)
                self.cond.notify_all()

    def command(self, name, **arguments):
        with self.cond:
            self.replies.clear()
        self.sock.sendall(json.dumps({"execute": name, "arguments": arguments}).encode() + b"\n")
        with self.cond:
            self.cond.wait_for(lambda: self.replies, 10)
            return self.replies[0] if self.replies else {"error": "no reply"}

    def device_del(self, name):
        with self.cond:
            self.deleted.discard(name)
        reply = self.command("device_del", id=name)
        with self.cond:
            gone = self.cond.wait_for(lambda: name in self.deleted, 10)
        return "error" not in reply and gone

    def device_add(self, device):
        arguments = dict(item.split("=", 1) for item in device.split(",")[1:])
        arguments["driver"] = device.split(",")[0]
        deadline = time.monotonic() + 5
        while True:
            reply = self.command("device_add", **arguments)
            if "error" not in reply or time.monotonic() > deadline:
                return reply
            time.sleep(0.02)


def connect_unix(path, timeout):
    deadline = time.monotonic() + timeout
    while True:
        try:
            sock = socket.socket(socket.AF_UNIX)
            sock.connect(path)
            return sock
        except OSError:
            sock.close()
            if time.monotonic() > deadline:
                raise
            time.sleep(0.05)


class Bench:
    def __init__(self, args):
        self.args = args
        self.results = []  # (passed, text)

    def result(self, passed, text):
        self.results.append((passed, text))
        print(("PASS " if passed else "FAIL ") + "host: " + text, flush=True)

    def streaming_check(self, what, start, end):
        """The console's measures started since the last plug, and the resistance table reached
        the emulator about every second between start and end."""
        frames = self.emulator.since(self.plugged_at)
        self.result(any(f == MEASURES_START for _, f in frames),
                    f"{what}: the emulator got the start of the console's measures")
        times = [t for t, f in frames if f.startswith(RESISTANCE) and start <= t <= end]
        gaps = [b - a for a, b in zip(times, times[1:])]
        gap_text = ", ".join(f"{g:.2f}" for g in gaps)
        self.result(len(times) >= 3 and all(0.5 < g < 1.6 for g in gaps),
                    f"{what}: the resistance table reached the emulator every second "
                    f"({len(times)} tables, gaps {gap_text} s)")

    def look_at_picture(self, name, encoded=""):
        """The window's picture: the green arrow is on the scale while the console streams and
        gone once the dongle is pulled out."""
        try:
            rows = png_pixels(base64.b64decode(encoded))
        except (ValueError, zlib.error) as error:
            self.result(False, f"{name}: the window's picture ({error})")
            return
        path = os.path.join(self.args.work, f"{name}.png")
        with open(path, "wb") as picture:
            picture.write(base64.b64decode(encoded))
        green = sum(row.count((0, 255, 0)) for row in rows)
        shown = len(rows) > 100 and len({pixel for row in rows for pixel in row}) > 4
        if name == "streaming":
            self.result(shown and green > 100, f"{name}: the arrow is on the scale ({green} green "
                        f"pixels; {path})")
        else:
            self.result(shown and green == 0, f"{name}: the window is drawn and the arrow has left "
                        f"the scale ({green} green pixels; {path})")

    def serve(self, request):
        """What the guest asked for; a pending streaming check ends where the next request comes."""
        now = time.monotonic()
        if self.pending:
            what, start = self.pending
            self.streaming_check(what, start, now)
            self.pending = None
        action, _, rest = request.partition(" ")
        if action == "streaming":
            self.pending = (rest, now)
        elif action == "unplug":
            self.result(self.monitor.device_del("dongle"), "device_del of the dongle's adapter")
        elif action == "unplug-replug":
            ok = self.monitor.device_del("dongle")
            reply = self.monitor.device_add(DONGLE_DEVICE)
            self.plugged_at = time.monotonic()
            self.result(ok and "error" not in reply,
                        f"device_del, then device_add {1000 * (self.plugged_at - now):.0f} ms later")
        elif action == "replug":
            reply = self.monitor.device_add(DONGLE_DEVICE)
            self.plugged_at = time.monotonic()
            self.result("error" not in reply, f"device_add of the dongle's adapter {reply}")
        elif action == "plug-other":
            reply = self.monitor.device_add(OTHER_DEVICE)
            self.result("error" not in reply, f"device_add of another adapter {reply}")
        else:
            self.result(False, f"unknown request from the guest: {request}")

    def run(self):
        work = self.args.work
        for name in ("con.sock", "qmp.sock", "dongle"):
            if os.path.lexists(os.path.join(work, name)):
                os.unlink(os.path.join(work, name))
        started = time.monotonic()
        self.emulator = Emulator(self.args.sim, os.path.join(work, "dongle"))
        self.other_master, other = os.openpty()
        other_slave = os.ttyname(other)
        os.close(other)
        qemu = [
            "qemu-system-x86_64", "-m", "768", "-smp", "1", "-display", "none", "-nodefaults",
            "-no-reboot", "-kernel", self.args.kernel, "-initrd", self.args.initrd,
            "-append", "console=ttyS0,115200 quiet panic=-1",
            "-chardev", f"socket,id=con,path={work}/con.sock,server=on,wait=on",
            "-serial", "chardev:con",
            "-qmp", f"unix:{work}/qmp.sock,server=on,wait=off",
            "-device", "qemu-xhci,id=xhci",
            "-chardev", f"serial,id=ftdi0,path={self.emulator.slave}",
            "-chardev", f"serial,id=other0,path={other_slave}",
            "-device", DONGLE_DEVICE,
        ]
        self.qemu = subprocess.Popen(qemu)
        self.plugged_at = started
        self.pending = None
        ended = None
        booted = None
        log = open(os.path.join(work, "guest-console.log"), "w")
        try:
            console = connect_unix(os.path.join(work, "con.sock"), 30)
            self.monitor = Monitor(os.path.join(work, "qmp.sock"))
            console.settimeout(1)
            buffer = b""
            deadline = started + self.args.timeout
            while ended is None and time.monotonic() < deadline and self.qemu.poll() is None:
                try:
                    chunk = console.recv(4096)
                except socket.timeout:
                    continue
                if not chunk:
                    break
                buffer += chunk
                *lines, buffer = buffer.split(b"\n")
                for raw in lines:
                    line = raw.decode("utf-8", "replace").rstrip("\r")
                    log.write(line + "\n")
                    log.flush()
                    marker = re.search(r"@@(\S*) ?(.*)", line)
                    if not marker:
                        continue
                    kind, text = marker.groups()
                    if kind == "BOOTED":
                        booted = time.monotonic()
                    elif kind == "END":
                        ended = time.monotonic()
                    elif kind == "PICTURE":
                        self.look_at_picture(*text.split(" ", 1))
                    elif kind == "REQ":
                        print(f"guest asks: {text}", flush=True)
                        self.serve(text)
                    elif kind in ("PASS", "FAIL"):
                        self.results.append((kind == "PASS", text))
                        print(f"{kind} guest: {text}", flush=True)
                    else:
                        print(f"guest: {text}", flush=True)
        finally:
            log.close()
            self.stop()
        if ended is None:
            self.result(False, f"the guest's checks ended (console log: {work}/guest-console.log)")
        if booted is not None:
            print(f"timing: boot {booted - started:.1f} s", flush=True)
            if ended is not None:
                print(f"timing: checks {ended - booted:.1f} s", flush=True)
        failed = [text for passed, text in self.results if not passed]
        print(f"{len(self.results) - len(failed)} checks passed, {len(failed)} failed")
        for text in failed:
            print(f"  failed: {text}")
        if failed:
            print(f"the guest's console, with the program's trace: {work}/guest-console.log")
        return 1 if failed else 0

    def stop(self):
        # The guest powers off after its checks: QEMU is given a moment to end by itself.
        for process, grace in ((getattr(self, "qemu", None), 3),
                               (getattr(self, "emulator", None) and self.emulator.process, 0)):
            if process is None:
                continue
            try:
                process.wait(grace)
                continue
            except subprocess.TimeoutExpired:
                pass
            process.terminate()
            try:
                process.wait(5)
            except subprocess.TimeoutExpired:
                process.kill()
                process.wait()


def main():
    # Ended from outside, the bench still ends QEMU and the emulator on its way out.
    signal.signal(signal.SIGTERM, lambda *_: sys.exit(143))
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--kernel", required=True)
    parser.add_argument("--initrd", required=True)
    parser.add_argument("--sim", required=True, help="trimora-dongle-sim")
    parser.add_argument("--work", required=True, help="folder for sockets and logs")
    parser.add_argument("--timeout", type=float, default=400)
    return Bench(parser.parse_args()).run()


if __name__ == "__main__":
    sys.exit(main())
