#!/usr/bin/env python3
"""A newcomer's first `./scripts/run --demo`, timed from the command to the sign-in window.

    CCACHE_DISABLE=1 taskset -c 2-9 bench/first_demo_run.py [--jobs 8] [--clone DIR] [--png FILE]

Clones the checkout's HEAD into a fresh folder (DIR, removed first; default a temporary one), starts
an X server of its own (Xvfb), and runs `./scripts/run --demo` there with JOBS set: the packages'
check, the first configuration, the build of the demo program and the simulator, and the demo's
start (simulator, kamailio, peers, program). The clock stops when the program's sign-in form
shows its user name field (asked over the demo's inspection channel, as the job tests ask); the
window is then rendered to PNG (--png), the demo is ended through its control FIFO, and its
processes end with it. Prints the seconds to each of the launcher's steps and to the window. With
--clone the folder is kept, so that bench/build_parallelism.py DIR/build/run reads the build's
steps afterwards (a temporary clone is removed after a run that reached the window). Run it with
the compiler cache off (CCACHE_DISABLE=1) for a first build, and under taskset for a machine of
that many cores.
"""

import argparse
import json
import os
import shutil
import socket
import subprocess
import sys
import tempfile
import threading
import time


def start_display():
    """(Xvfb process, display name): a server of its own, on the number it picks."""
    read, write = os.pipe()
    server = subprocess.Popen(["Xvfb", "-displayfd", str(write), "-screen", "0", "1280x1024x24",
                               "-nolisten", "tcp", "-noreset"], pass_fds=(write,),
                              stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    os.close(write)
    number = b""
    while not number.endswith(b"\n"):
        chunk = os.read(read, 16)
        if not chunk:
            server.kill()
            sys.exit("Xvfb did not start")
        number += chunk
    os.close(read)
    return server, ":" + number.decode().strip()


class Inspector:
    """One request a line, one answer a line (app/DemoInspector.h)."""

    def __init__(self, path):
        self.sock = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
        self.sock.connect(path)
        self.buffer = b""

    def ask(self, request):
        self.sock.sendall(json.dumps(request).encode() + b"\n")
        while b"\n" not in self.buffer:
            chunk = self.sock.recv(65536)
            if not chunk:
                raise ConnectionError("the inspection channel closed")
            self.buffer += chunk
        line, self.buffer = self.buffer.split(b"\n", 1)
        return json.loads(line)


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--jobs", type=int, default=8, help="JOBS for the build (default 8)")
    parser.add_argument("--clone", help="folder of the fresh clone (removed first)")
    parser.add_argument("--png", help="where to render the sign-in window")
    parser.add_argument("--timeout", type=float, default=1800, help="seconds to give up after")
    args = parser.parse_args()

    checkout = subprocess.run(["git", "rev-parse", "--show-toplevel"], check=True,
                              capture_output=True, text=True,
                              cwd=os.path.dirname(os.path.abspath(__file__))).stdout.strip()
    owned = args.clone is None
    clone = args.clone or tempfile.mkdtemp(prefix="first-demo-run.")
    shutil.rmtree(clone, ignore_errors=True)
    subprocess.run(["git", "clone", "-q", "--no-hardlinks", checkout, clone], check=True)
    head = subprocess.run(["git", "rev-parse", "HEAD"], check=True, capture_output=True, text=True,
                          cwd=checkout).stdout.strip()
    subprocess.run(["git", "checkout", "-q", head], check=True, cwd=clone)

    server, display = start_display()
    env = dict(os.environ, DISPLAY=display, JOBS=str(args.jobs))
    env.pop("WAYLAND_DISPLAY", None)
    started = time.monotonic()
    demo = subprocess.Popen(["./scripts/run", "--demo"], cwd=clone, env=env, stdin=subprocess.DEVNULL,
                            stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True,
                            start_new_session=True)
    marks = []
    found = {}
    ready = threading.Event()

    def read_launcher():
        # The build's steps say "==> ..." on standard error, the demo's own lines come plain on
        # standard output: both arrive here.
        for line in demo.stdout:
            now = time.monotonic() - started
            said = line.rstrip("\n").removeprefix("==> ")
            for word in ("inspect", "control"):
                if said.startswith(word + " "):
                    found[word] = said[len(word) + 1:]
            if said.startswith(("Configuring", "Building", "Built", "folder", "ready")):
                marks.append((now, said))
            if said == "ready":
                ready.set()
        ready.set()

    reader = threading.Thread(target=read_launcher, daemon=True)
    reader.start()
    shown_at = None
    try:
        while not ready.wait(0.5):
            if time.monotonic() - started > args.timeout:
                sys.exit("no demo after the timeout")
        if "inspect" not in found:
            sys.exit(f"the demo did not start (exit {demo.poll()})")
        inspector = None
        while shown_at is None and time.monotonic() - started < args.timeout:
            try:
                inspector = inspector or Inspector(found["inspect"])
                answer = inspector.ask({"op": "find", "name": "usernameField"})
                if answer.get("found") and answer.get("shown"):
                    shown_at = time.monotonic() - started
                    break
            except (OSError, ConnectionError):
                inspector = None
            if demo.poll() is not None:
                sys.exit(f"the demo ended (exit {demo.returncode}) before the sign-in window")
            time.sleep(0.05)
        if shown_at is None:
            sys.exit("no sign-in window after the timeout")
        if args.png:
            inspector.ask({"op": "grab", "window": "main", "file": os.path.abspath(args.png)})
    finally:
        if "control" in found and demo.poll() is None:
            try:
                with open(found["control"], "w") as fifo:
                    fifo.write("quit\n")
            except OSError:
                pass
        try:
            demo.wait(60)
        except subprocess.TimeoutExpired:
            os.killpg(demo.pid, 15)
            demo.wait(30)
        server.terminate()
        server.wait()
        for at, said in marks:
            print(f"{at:7.1f} s  {said}")
        if shown_at is not None:
            print(f"{shown_at:7.1f} s  the sign-in window (user name field shown)")
        if owned and shown_at is not None:
            shutil.rmtree(clone, ignore_errors=True)


if __name__ == "__main__":
    main()
