#!/usr/bin/env python3
"""How parallel a build is, read from the steps one build of a Ninja tree recorded.

    bench/build_parallelism.py BUILD_DIR [--cores 8,2] [--top 12]

A build's wall time on a shared machine says more about the machine's other work than about the
build, so this reads the graph instead: each step's time from BUILD_DIR/.ninja_log (the latest
build of each output), the steps' inputs from Ninja itself (`ninja -t query`, the explicit,
implicit and order-only inputs, and the headers its deps log recorded), and from these:

  - step-seconds: the steps' times added up (what the build costs the cores);
  - the critical path: the longest chain of steps each waiting for the one before, which no
    number of cores makes shorter, with its steps listed;
  - for each core count, the build's time when that many steps run at once, the cores busy on
    average (step-seconds / time), as Ninja 1.11 picks its next step (the ready step first
    listed in build.ninja) and as a scheduler that starts the longest remaining chain first.

Steps are timed as they ran: a build on loaded cores gives longer steps than an idle one, so
compare two builds made under the same load (or the same build's figures at several counts).
"""

import argparse
import heapq
import os
import re
import subprocess
import sys
from collections import defaultdict


def read_log(build_dir):
    """{output: (start_ms, end_ms, command_hash)} from the log's latest build of each output."""
    path = os.path.join(build_dir, ".ninja_log")
    entries = {}
    with open(path) as f:
        header = f.readline()
        if not header.startswith("# ninja log v5"):
            sys.exit(f"{path}: not a Ninja log of version 5 ({header.strip()})")
        for line in f:
            parts = line.rstrip("\n").split("\t")
            if len(parts) != 5:
                continue
            start, end, _mtime, output, cmd_hash = parts
            entries[output] = (int(start), int(end), cmd_hash)
    # A log holds every build made in the tree, each output's latest last: read after a clean
    # build, every step is that build's.
    return entries


def manifest_order(build_dir):
    """{output: index of its build statement in build.ninja}: Ninja 1.11's order of choice."""
    order = {}
    index = 0
    pending = ""
    with open(os.path.join(build_dir, "build.ninja")) as f:
        for line in f:
            if pending:
                line = pending + line.lstrip()
                pending = ""
            if line.rstrip("\n").endswith("$"):
                pending = line.rstrip("\n")[:-1]
                continue
            if not line.startswith("build "):
                continue
            head = line[len("build "):]
            outputs = []
            word = []
            i = 0
            while i < len(head):
                c = head[i]
                if c == "$" and i + 1 < len(head):
                    word.append(head[i + 1])
                    i += 2
                    continue
                if c == ":" or c == " ":
                    if word:
                        outputs.append("".join(word))
                        word = []
                    if c == ":":
                        break
                    i += 1
                    continue
                word.append(c)
                i += 1
            for out in outputs:
                if out != "|":
                    order.setdefault(out, index)
            index += 1
    return order


def relative(build_dir, name):
    """A path as the log names it: inside the tree, relative to it."""
    prefix = os.path.abspath(build_dir) + os.sep
    return name[len(prefix):] if name.startswith(prefix) else name


def query_inputs(build_dir, outputs):
    """{output: set of inputs} for the named outputs, through `ninja -t query`."""
    inputs = {}
    outputs = list(outputs)
    chunk = 400
    for i in range(0, len(outputs), chunk):
        part = outputs[i:i + chunk]
        run = subprocess.run(["ninja", "-C", build_dir, "-t", "query", *part],
                             capture_output=True, text=True)
        if run.returncode != 0:
            # A name Ninja does not know (a file made at configure time) stops the whole query:
            # ask for each name alone then, leaving out those it does not know.
            if len(part) > 1:
                for name in part:
                    inputs.update(query_inputs(build_dir, [name]))
            continue
        text = run.stdout
        current = None
        section = None
        for line in text.splitlines():
            if not line.startswith(" "):
                current = line.rstrip(":")
                inputs.setdefault(current, set())
                section = None
                continue
            stripped = line.strip()
            if not line.startswith("    "):  # "  input: RULE" or "  outputs:"
                section = stripped.split(":", 1)[0]
                continue
            if section == "input" and current is not None:
                name = stripped
                for marker in ("|| ", "| "):
                    if name.startswith(marker):
                        name = name[len(marker):]
                inputs[current].add(name)
    return inputs


def all_outputs(build_dir):
    """Every name some build statement of the tree makes, phony ones included."""
    text = subprocess.run(["ninja", "-C", build_dir, "-t", "targets", "all"], check=True,
                          capture_output=True, text=True).stdout
    return {line.rsplit(": ", 1)[0] for line in text.splitlines() if ": " in line}


def deps_log(build_dir):
    """{output: set of headers} the deps log recorded (generated headers among them)."""
    text = subprocess.run(["ninja", "-C", build_dir, "-t", "deps"], check=True,
                          capture_output=True, text=True).stdout
    deps = defaultdict(set)
    current = None
    for line in text.splitlines():
        if line and not line.startswith(" "):
            current = line.split(":", 1)[0]
        elif line.strip() and current is not None:
            deps[current].add(relative(build_dir, line.strip()))
    return deps


class Step:
    __slots__ = ("outputs", "seconds", "order", "after", "before", "tail")

    def __init__(self, outputs, seconds, order):
        self.outputs = outputs
        self.seconds = seconds
        self.order = order
        self.after = set()   # steps this one waits for
        self.before = set()  # steps that wait for this one
        self.tail = 0.0      # longest chain from this step's start to the build's end


def build_graph(build_dir):
    log = read_log(build_dir)
    outputs = all_outputs(build_dir)
    # The outputs of one step share their start, end and command. An output the tree no longer
    # makes (a step since removed) is left out.
    by_step = defaultdict(list)
    for output, (start, end, cmd_hash) in log.items():
        if output in outputs:
            by_step[(start, end, cmd_hash)].append(output)
    order = manifest_order(build_dir)
    steps = []
    step_of = {}
    for (start, end, _), outputs in by_step.items():
        step = Step(sorted(outputs), (end - start) / 1000.0,
                    min(order.get(o, len(order)) for o in outputs))
        steps.append(step)
        for o in outputs:
            step_of[o] = step
    # Inputs: what each step names, through the phony steps (utility targets, target groups)
    # that have no command of their own and so no log entry.
    queried = query_inputs(build_dir, step_of.keys())
    headers = deps_log(build_dir)
    # Names without a command of their own (phony steps: utility targets, target groups) lead
    # through their inputs to the steps that make them; looked up in batches until none is left.
    phony_inputs = {}
    def made_by_a_step(name):
        return name in step_of or relative(build_dir, name) in step_of

    def worth_asking(name):
        # Only what some statement makes has inputs: sources and the system's files have none.
        return not made_by_a_step(name) and name in outputs

    unknown = set()
    for names in queried.values():
        unknown |= {n for n in names if worth_asking(n)}
    while unknown:
        found = query_inputs(build_dir, unknown)
        for name in unknown:
            phony_inputs[name] = found.get(name, set())
        unknown = set()
        for names in found.values():
            unknown |= {n for n in names if worth_asking(n) and n not in phony_inputs}
    memo = {}

    def producers(name):
        if name in step_of:
            return {step_of[name]}
        if relative(build_dir, name) in step_of:
            return {step_of[relative(build_dir, name)]}
        if name in memo:
            return memo[name]
        memo[name] = set()  # a cycle through phony names adds nothing
        found = set()
        for i in phony_inputs.get(name, ()):
            found |= producers(i)
        memo[name] = found
        return found

    for step in steps:
        names = set()
        for o in step.outputs:
            names |= queried.get(o, set())
            names |= {h for h in headers.get(o, ()) if h in step_of}
        for name in names:
            for p in producers(name):
                if p is not step:
                    step.after.add(p)
                    p.before.add(step)
    return steps


def critical_path(steps):
    """Fills each step's tail; returns the longest chain, first step first."""
    done = {}
    pending = {s: len(s.before) for s in steps}
    ready = [s for s in steps if pending[s] == 0]
    while ready:
        s = ready.pop()
        s.tail = s.seconds + max((b.tail for b in s.before), default=0.0)
        done[s] = True
        for a in s.after:
            pending[a] -= 1
            if pending[a] == 0:
                ready.append(a)
    if len(done) != len(steps):
        sys.exit("the steps' graph has a cycle")
    chain = []
    current = max((s for s in steps if not s.after), key=lambda s: s.tail, default=None)
    while current is not None:
        chain.append(current)
        current = max(current.before, key=lambda s: s.tail, default=None)
    return chain


def simulate(steps, cores, policy):
    """(wall seconds, busy cores on average) of a build that runs `cores` steps at once."""
    waiting = {s: len(s.after) for s in steps}
    if policy == "ninja":
        key = lambda s: (s.order, id(s))
    else:
        key = lambda s: (-s.tail, s.order, id(s))
    ready = [(key(s), id(s), s) for s in steps if waiting[s] == 0]
    heapq.heapify(ready)
    running = []  # (end, id, step)
    now = 0.0
    busy = 0.0
    starts = []  # (start, step)
    while ready or running:
        while ready and len(running) < cores:
            _, _, s = heapq.heappop(ready)
            heapq.heappush(running, (now + s.seconds, id(s), s))
            starts.append((now, s))
            busy += s.seconds
        now, _, s = heapq.heappop(running)
        for b in s.before:
            waiting[b] -= 1
            if waiting[b] == 0:
                heapq.heappush(ready, (key(b), id(b), b))
    return now, (busy / now if now else 0.0), starts


def tail(starts, cores):
    """The steps still running once fewer than `cores` are busy for good: the build's tail."""
    # The last moment a step started with all cores taken is where the tail begins.
    events = sorted([(t, 1) for t, _ in starts] + [(t + s.seconds, -1) for t, s in starts])
    running = 0
    full_until = 0.0
    for t, change in events:
        running += change
        if running >= cores:
            full_until = t
    return full_until, [(t, s) for t, s in starts if t + s.seconds > full_until]


def describe(step):
    out = step.outputs[0]
    return out if len(step.outputs) == 1 else f"{out} (+{len(step.outputs) - 1})"


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("build_dir")
    parser.add_argument("--cores", default="8,2", help="core counts to simulate (default 8,2)")
    parser.add_argument("--top", type=int, default=12, help="longest steps to list (default 12)")
    args = parser.parse_args()

    steps = build_graph(args.build_dir)
    chain = critical_path(steps)
    total = sum(s.seconds for s in steps)
    print(f"steps {len(steps)}, step-seconds {total:.0f}")
    print(f"critical path {chain[0].tail if chain else 0:.1f} s over {len(chain)} steps:")
    for s in chain:
        if s.seconds >= 0.5:
            print(f"  {s.seconds:7.1f} s  {describe(s)}")
    for cores in (int(c) for c in args.cores.split(",")):
        for policy, name in (("ninja", "Ninja's order"), ("critical", "longest chain first")):
            wall, busy, starts = simulate(steps, cores, policy)
            print(f"{cores} cores, {name}: {wall:.1f} s, {busy:.2f} of {cores} cores busy")
            if policy == "ninja":
                full_until, last = tail(starts, cores)
                print(f"  every core busy until {full_until:.1f} s; then still running:")
                for t, s in sorted(last, key=lambda x: x[0] + x[1].seconds)[-args.top:]:
                    print(f"    {t:7.1f} s to {t + s.seconds:7.1f} s  {describe(s)}")
    print(f"longest steps:")
    for s in sorted(steps, key=lambda s: -s.seconds)[:args.top]:
        print(f"  {s.seconds:7.1f} s  {describe(s)}")


if __name__ == "__main__":
    main()
