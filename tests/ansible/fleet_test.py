"""A fleet of three simulated vessels run by one playbook of the orvel.mobile
collection, the way a fleet operator runs real ships.

Each vessel has its own settings folder and its own simulated unit on a
pseudo-terminal of its own; the third unit never answers. The runs, one after
the other on the same units:

  1. The fleet's configuration and phone book are enforced: vessels 1 and 2
     change and then hold both; vessel 3 fails alone, with the program's
     reason.
  2. The same again changes nothing and sends the units no write command.
  3. A new configuration and book in check mode with --diff: reported as
     changes, with the changed config line in the diff, and nothing reaches
     the units.
  4. The new ones for real at -vvv: the owner password is needed and used,
     and appears nowhere in the output.

Exit status 77 (ctest's skip) when ansible-playbook is not installed, unless
ORVEL_REQUIRE_ANSIBLE=1 asks for a failure instead.
"""

import argparse
import concurrent.futures
import ctypes
import json
import os
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import time

SKIP = 77

# Distinctive enough that finding it in the output cannot be a coincidence.
OWNER_PASSWORD = "Quorra7Fleet"

# The configuration interface's and the phone book's commands that change
# the unit, and the restart: none of them may reach a unit that already
# holds what the playbook asks for, nor any unit in check mode.
WRITE_WORDS = {"ladd", "cadd", "padd", "badd", "updd", "upta", "uphs", "rmdd",
               "wtbook", "rmallbook", "burnbk", "at+whovrareset"}

# The fleet's configuration: the simulated unit's own with one ISDN device
# moved to another number and some devices left out, so that the first run
# has to load it.
FLEET_CFG = [
    "1 0 0 30 0 1 1 255 255 0 0 0 1 FFFFFFFF EDITED 0",
    "2 0 0 21 0 0 1 255 255 0 0 0 1 FFFFFFFF EDITED 1",
    "5 0 0 01 0 0 1 0 255 255 0 0 1 ffffff unset 0",
    "6 0 0 02 0 0 1 1 255 255 0 0 1 ffffff unset 0",
    "7 0 0 03 0 0 1 2 255 255 0 0 1 ffffff unset 0",
    "18 0 6 04 0 0 0 3 255 255 0 0 1 ffffff unset 0",
    "9 0 0 22 0 0 1 255 1 255 1 0 1 ffffff BRIDGE 0",
    "82 3 4 61 0 0 0 255 255 255 0 0 1 ffffff unset 0",
    "84 2 4 63 0 0 0 255 255 255 0 0 1 ffffff unset 0",
]
# The next one: the same device on yet another number.
CHANGED_BEFORE = FLEET_CFG[0]
CHANGED_AFTER = "1 0 0 31 0 1 1 255 255 0 0 0 1 FFFFFFFF EDITED 0"
FLEET_CFG_2 = [CHANGED_AFTER] + FLEET_CFG[1:]

FLEET_BOOK = [
    "0|Fleet Office|+4721955000|",
    "50|Duty Captain|+4721955099|",
    "100|Harbour Master|+31104010000|",
]
FLEET_BOOK_2 = FLEET_BOOK[:2] + ["100|Harbour Master|+31104010001|"]

PLAYBOOK = """\
- name: Keep the fleet's modem units at one configuration and phone book
  hosts: vessels
  gather_facts: false
  vars_files:
    - secrets.yml
  tasks:
    - name: Device configuration
      orvel.mobile.config:
        folder: "{{ orvel_folder }}"
        program: "{{ orvel_program }}"
        src: "{{ fleet_cfg }}"
        owner_password: "{{ orvel_owner_password }}"

    - name: Phone book
      orvel.mobile.phonebook:
        folder: "{{ orvel_folder }}"
        program: "{{ orvel_program }}"
        src: "{{ fleet_book }}"
"""

failures = []


def check(condition, what):
    if not condition:
        failures.append(what)
        print("FAIL: " + what, flush=True)
    return condition


def write_lines(path, lines):
    # The program's own file format: CR LF after every line.
    with open(path, "wb") as f:
        f.write("".join(line + "\r\n" for line in lines).encode())


def read_lines(path):
    with open(path, "rb") as f:
        return [line for line in f.read().decode().replace("\r", "").split("\n") if line]


def die_with_parent():
    # A test killed outright (ctest's time limit) gets no chance to stop its
    # units; the kernel then ends them with it (PR_SET_PDEATHSIG).
    ctypes.CDLL(None, use_errno=True).prctl(1, signal.SIGTERM)


class Vessel:
    def __init__(self, root, number, modemsim, silent):
        self.name = "vessel%d" % number
        self.folder = os.path.join(root, self.name)
        os.makedirs(self.folder)
        self.link = os.path.join(self.folder, "modem")
        self.log = os.path.join(self.folder, "unit.log")
        with open(os.path.join(self.folder, "orvel.ini"), "wb") as f:
            f.write(b"[port]\r\ndevice=" + self.link.encode() + b"\r\n")
        # Started without --owner: the unit is at user level, so a load
        # needs the owner password.
        args = [modemsim, "--link", self.link, "--log", self.log,
                "--owner-password", OWNER_PASSWORD]
        if silent:
            args.append("--silent")
        self.output = open(os.path.join(self.folder, "modemsim.out"), "wb")
        self.process = subprocess.Popen(args, stdout=self.output, stderr=subprocess.STDOUT,
                                        preexec_fn=die_with_parent)
        self.log_seen = 0

    def wait_ready(self):
        deadline = time.monotonic() + 15
        while not os.path.exists(self.link):
            if self.process.poll() is not None or time.monotonic() > deadline:
                raise RuntimeError("%s: the simulated unit did not start (see %s)"
                                   % (self.name, self.output.name))
            time.sleep(0.05)

    def stop(self):
        if self.process.poll() is None:
            self.process.terminate()
            try:
                self.process.wait(timeout=10)
            except subprocess.TimeoutExpired:
                self.process.kill()
                self.process.wait()
        self.output.close()

    def new_commands(self):
        """The command words the unit received since the last call."""
        try:
            with open(self.log, "rb") as f:
                f.seek(self.log_seen)
                data = f.read()
        except FileNotFoundError:
            data = b""
        self.log_seen += len(data)
        words = []
        for line in re.split(rb"[\r\n]+", data):
            # Session bytes (control characters, escapes) run into the next
            # command on the same line.
            text = line.decode("latin-1").lstrip("".join(chr(c) for c in range(33)))
            if text:
                words.append(text.split(" ", 1)[0].lower())
        return words


def run_playbook(ansible_env, workdir, extra_args, name, json_output=True):
    env = dict(ansible_env)
    if json_output:
        env["ANSIBLE_STDOUT_CALLBACK"] = "json"
    args = ["ansible-playbook", "-i", "inventory.ini", "site.yml"] + extra_args
    start = time.monotonic()
    proc = subprocess.run(args, cwd=workdir, env=env, stdout=subprocess.PIPE,
                          stderr=subprocess.PIPE, timeout=240)
    stdout = proc.stdout.decode(errors="replace")
    stderr = proc.stderr.decode(errors="replace")
    with open(os.path.join(workdir, name + ".out"), "w") as f:
        f.write(stdout)
        f.write("\n---- standard error\n")
        f.write(stderr)
    print("%s: exit status %d, %.1f s" % (name, proc.returncode, time.monotonic() - start), flush=True)
    report = None
    if json_output:
        try:
            report = json.loads(stdout)
        except ValueError:
            check(False, "%s: the json callback printed no JSON:\n%s\n%s" % (name, stdout, stderr))
    return proc.returncode, stdout + stderr, report


def task_results(report, host):
    """The results of host's tasks, by task name, in the order they ran."""
    results = {}
    for play in report.get("plays", []):
        for task in play.get("tasks", []):
            if host in task.get("hosts", {}):
                results[task["task"]["name"]] = task["hosts"][host]
    return results


def units_hold(program, vessels, workdir):
    """Each unit's config lines and phone book entries, by vessel name.

    The vessels are read side by side: each read starts a session of its
    own, which is most of the test's time between the runs.
    """
    with concurrent.futures.ThreadPoolExecutor(len(vessels)) as pool:
        held = pool.map(lambda v: unit_holds(program, v, workdir), vessels)
        return dict(zip((v.name for v in vessels), held))


def unit_holds(program, vessel, workdir):
    """The unit's config lines and phone book entries, as the program saves them."""
    cfg = os.path.join(workdir, vessel.name + "-held.cfg")
    book = os.path.join(workdir, vessel.name + "-held-book.txt")
    for mode in (["--config-save", cfg], ["--phonebook-save", book]):
        proc = subprocess.run([program, "--folder", vessel.folder] + mode + ["--json"],
                              stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                              stderr=subprocess.PIPE, timeout=60)
        if not check(proc.returncode == 0, "%s %s failed: %s" % (vessel.name, mode[0], proc.stderr.decode())):
            return None, None
    return sorted(read_lines(cfg)), read_lines(book)


def expect_recap(report, name, changed_hosts, failed_host):
    stats = report.get("stats", {})
    for host in changed_hosts:
        s = stats.get(host, {})
        check(s.get("failures", 1) == 0 and s.get("unreachable", 1) == 0,
              "%s: %s failed: %s" % (name, host, s))
        check(s.get("changed") == 2, "%s: %s should have changed in both tasks: %s" % (name, host, s))
    s = stats.get(failed_host, {})
    check(s.get("failures") == 1 and s.get("changed") == 0,
          "%s: %s should fail alone in its first task: %s" % (name, failed_host, s))


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--program", required=True)
    parser.add_argument("--modemsim", required=True)
    parser.add_argument("--collections", required=True, help="the folder holding ansible_collections/")
    parser.add_argument("--keep", action="store_true", help="keep the temporary folder")
    opts = parser.parse_args()
    # The playbooks run in the temporary folder.
    for name in ("program", "modemsim", "collections"):
        setattr(opts, name, os.path.abspath(getattr(opts, name)))

    if shutil.which("ansible-playbook") is None:
        if os.environ.get("ORVEL_REQUIRE_ANSIBLE") == "1":
            print("ansible-playbook is not installed, and ORVEL_REQUIRE_ANSIBLE=1 asks for it")
            return 1
        print("SKIP: ansible-playbook is not installed (Debian's package: ansible)")
        return SKIP

    # A stopped run still stops its units (see the finally below).
    for sig in (signal.SIGTERM, signal.SIGINT, signal.SIGHUP):
        signal.signal(sig, lambda number, frame: sys.exit(128 + number))

    started = time.monotonic()
    root = tempfile.mkdtemp(prefix="orvel-fleet-")
    vessels = []
    try:
        vessels = [Vessel(root, n, opts.modemsim, silent=(n == 3)) for n in (1, 2, 3)]
        for v in vessels:
            v.wait_ready()
        live = vessels[:2]

        write_lines(os.path.join(root, "fleet.cfg"), FLEET_CFG)
        write_lines(os.path.join(root, "fleet-2.cfg"), FLEET_CFG_2)
        write_lines(os.path.join(root, "fleet-book.txt"), FLEET_BOOK)
        write_lines(os.path.join(root, "fleet-book-2.txt"), FLEET_BOOK_2)
        with open(os.path.join(root, "site.yml"), "w") as f:
            f.write(PLAYBOOK)
        with open(os.path.join(root, "secrets.yml"), "w") as f:
            f.write("orvel_owner_password: %s\n" % OWNER_PASSWORD)
        # The modules run the program through a wrapper that keeps every
        # command line: Ansible masks the password in what it prints, so
        # only this shows whether it went on a command line.
        program = os.path.join(root, "OrvelMobile")
        command_lines = os.path.join(root, "command-lines.txt")
        with open(program, "w") as f:
            f.write('#!/bin/sh\nprintf "%%s\\n" "$*" >> "%s"\nexec "%s" "$@"\n'
                    % (command_lines, opts.program))
        os.chmod(program, 0o755)
        with open(os.path.join(root, "inventory.ini"), "w") as f:
            f.write("[vessels]\n")
            for v in vessels:
                f.write("%s orvel_folder=%s\n" % (v.name, v.folder))
            f.write("\n[vessels:vars]\nansible_connection=local\n")
            f.write("ansible_python_interpreter=%s\n" % sys.executable)
            f.write("orvel_program=%s\n" % program)

        # Nothing of Ansible's goes into the user's home.
        env = dict(os.environ)
        env.update(
            ANSIBLE_COLLECTIONS_PATH=opts.collections,
            ANSIBLE_HOME=os.path.join(root, "ansible-home"),
            ANSIBLE_LOCAL_TEMP=os.path.join(root, "ansible-tmp"),
            ANSIBLE_REMOTE_TEMP=os.path.join(root, "ansible-remote-tmp"),
            ANSIBLE_NOCOLOR="1",
            ANSIBLE_RETRY_FILES_ENABLED="0",
            ANSIBLE_HOST_KEY_CHECKING="0",
            ANSIBLE_FORKS="3",
        )
        first = ["-e", "fleet_cfg=%s/fleet.cfg" % root, "-e", "fleet_book=%s/fleet-book.txt" % root]
        second = ["-e", "fleet_cfg=%s/fleet-2.cfg" % root, "-e", "fleet_book=%s/fleet-book-2.txt" % root]
        all_output = ""

        # 1. Enforce: 1 and 2 change, 3 fails alone with the program's reason.
        rc, output, report = run_playbook(env, root, first, "run1-enforce")
        all_output += output
        check(rc != 0, "run1: a failed vessel must make ansible-playbook fail")
        if report:
            expect_recap(report, "run1", ["vessel1", "vessel2"], "vessel3")
            failed = task_results(report, "vessel3").get("Device configuration", {})
            check("No response" in failed.get("msg", ""),
                  "run1: vessel3's failure should give the program's reason: %s" % failed.get("msg"))
        held = units_hold(opts.program, live, root)
        for v in live:
            cfg, book = held[v.name]
            check(cfg == sorted(FLEET_CFG), "run1: %s's unit holds %s" % (v.name, cfg))
            check(book == FLEET_BOOK, "run1: %s's phone book is %s" % (v.name, book))
        for v in live:
            v.new_commands()

        # 2. The same again: no change, and no write reaches a unit.
        rc, output, report = run_playbook(env, root, first, "run2-again")
        all_output += output
        if report:
            for v in live:
                s = report["stats"].get(v.name, {})
                check(s.get("changed") == 0 and s.get("failures") == 0,
                      "run2: %s should be unchanged: %s" % (v.name, s))
            check(report["stats"].get("vessel3", {}).get("failures") == 1, "run2: vessel3 should fail")
        for v in live:
            words = v.new_commands()
            # The run did talk to the unit: it read the configuration and
            # the book to compare them.
            check("gadd" in words and "gfbook" in words,
                  "run2: %s's unit was not read: %s" % (v.name, words))
            check(not WRITE_WORDS & set(words),
                  "run2: %s's unit got write commands: %s" % (v.name, sorted(WRITE_WORDS & set(words))))

        # 3. Check mode with --diff on the next configuration: the truth about
        # what would change, and nothing sent.
        rc, output, report = run_playbook(env, root, second + ["--check", "--diff"], "run3-check-diff")
        all_output += output
        if report:
            expect_recap(report, "run3", ["vessel1", "vessel2"], "vessel3")
            for v in live:
                results = task_results(report, v.name)
                diff = results.get("Device configuration", {}).get("diff", {})
                check(CHANGED_BEFORE in diff.get("before", "") and CHANGED_AFTER in diff.get("after", ""),
                      "run3: %s's configuration diff does not show the changed line: %s" % (v.name, diff))
                check(CHANGED_AFTER not in diff.get("before", ""),
                      "run3: %s's diff shows the new line as the unit's" % v.name)
                diff = results.get("Phone book", {}).get("diff", {})
                check(FLEET_BOOK[2] in diff.get("before", "") and FLEET_BOOK_2[2] in diff.get("after", ""),
                      "run3: %s's phone book diff does not show the changed entry: %s" % (v.name, diff))
        for v in live:
            words = v.new_commands()
            check(not WRITE_WORDS & set(words),
                  "run3: check mode sent %s's unit write commands: %s"
                  % (v.name, sorted(WRITE_WORDS & set(words))))
        held = units_hold(opts.program, live, root)
        for v in live:
            cfg, book = held[v.name]
            check(cfg == sorted(FLEET_CFG) and book == FLEET_BOOK,
                  "run3: check mode changed %s's unit: %s %s" % (v.name, cfg, book))
            v.new_commands()

        # 4. For real, at -vvv, in the form a person reads: the password is
        # needed (the unit restarted at user level after the first load) and
        # must show nowhere.
        rc, output, _ = run_playbook(env, root, second + ["-vvv"], "run4-verbose", json_output=False)
        all_output += output
        held = units_hold(opts.program, live, root)
        for v in live:
            check(re.search(r"^%s\s*:\s*ok=2\s+changed=2\s+unreachable=0\s+failed=0" % v.name, output, re.M),
                  "run4: the recap should show %s changed twice" % v.name)
            words = v.new_commands()
            check("trypwd" in words, "run4: %s's load did not log in as owner: %s" % (v.name, words))
            cfg, book = held[v.name]
            check(cfg == sorted(FLEET_CFG_2) and book == FLEET_BOOK_2,
                  "run4: %s's unit holds %s %s" % (v.name, cfg, book))
        check(re.search(r"^vessel3\s*:.*failed=1", output, re.M), "run4: vessel3 should fail")
        check(OWNER_PASSWORD not in all_output, "the owner password appears in ansible-playbook's output")
        with open(command_lines) as f:
            lines = f.read()
        check("--config-load" in lines, "the modules did not run the program through the wrapper")
        check(OWNER_PASSWORD not in lines, "the owner password went on the program's command line")
    finally:
        for v in vessels:
            v.stop()

    print("fleet test: %.1f s" % (time.monotonic() - started))
    if failures or opts.keep:
        print("the runs' output is kept in " + root)
    else:
        shutil.rmtree(root, ignore_errors=True)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
