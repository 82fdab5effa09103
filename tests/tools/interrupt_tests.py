#!/usr/bin/python3
"""A Ctrl+C ends the test command (test.sh) and a test program's session of its own
(build/wine-own.sh) at any moment, and stops all they started.

Each case runs the script on a terminal of its own, waits for a moment of its start (a process it
runs shows up: the Windows programs among them catch a Ctrl+C and end as if nothing happened),
and types Ctrl+C there.
The script must end within the time, and nothing it started may be left: every process it started
carries a mark in its environment, and none with the mark may still run; the session's own copy
of the Wine prefix must be gone.

test.sh runs from a copy of the tree's scripts in a folder of its own, with a build that is
already there and a ctest that runs one program in a session of its own: the test command of the
tree itself is not disturbed.

Usage: interrupt_tests.py SOURCE_DIR BUILD_DIR
"""
import os
import select
import shutil
import signal
import subprocess
import sys
import tempfile
import time
import unittest

SOURCE = os.path.abspath(sys.argv.pop(1)) if len(sys.argv) > 1 else "."
BUILD = os.path.abspath(sys.argv.pop(1)) if len(sys.argv) > 1 else "build"
KEEPER = os.path.join(BUILD, "tools", "desktopkeeper.exe")
MARK = "TESS_INTERRUPT_MARK"

# A script must end this long after the Ctrl+C at most: a foreground Wine program may take a few
# seconds to return, and the machine may be busy.
ENDS_WITHIN = 60
# How long a moment may take to come.
MOMENT_WITHIN = 120


def windows_path(path):
    return "Z:" + path.replace("/", "\\")


def marked(mark):
    """The processes whose environment holds the mark: pid -> command line."""
    found = {}
    needle = ("%s=%s" % (MARK, mark)).encode()
    for pid in os.listdir("/proc"):
        if not pid.isdigit():
            continue
        try:
            with open("/proc/%s/environ" % pid, "rb") as f:
                if needle not in f.read().split(b"\0"):
                    continue
            with open("/proc/%s/cmdline" % pid, "rb") as f:
                command = f.read().replace(b"\0", b" ").decode(errors="replace").strip()
            with open("/proc/%s/stat" % pid) as f:
                state = f.read().rsplit(")", 1)[1].split()[0]
        except OSError:
            continue
        if state != "Z":
            found[int(pid)] = command
    return found


def kill_marked(mark):
    for pid in marked(mark):
        try:
            os.kill(pid, signal.SIGKILL)
        except OSError:
            pass


def shell(command, *args, **kw):
    """A bash command with the tree's Wine functions at hand ($1 is the build folder)."""
    script = '. "%s/tools/wine-env.sh" "$1"; shift; %s' % (SOURCE, command)
    return subprocess.run(["bash", "-c", script, "bash", BUILD] + list(args), stdin=subprocess.DEVNULL,
                          stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, **kw)


class InterruptedScripts(unittest.TestCase):
    def setUp(self):
        if not os.path.exists(KEEPER) or not os.path.exists(os.path.join(BUILD, "wine-template.prepared")):
            self.skipTest("no built tree in %s" % BUILD)
        self.work = tempfile.mkdtemp(prefix="interrupt-", dir=os.path.join(BUILD, "tests"))
        self.marks = []

    def tearDown(self):
        for mark in self.marks:
            kill_marked(mark)
        shutil.rmtree(self.work, ignore_errors=True)

    def interrupt(self, name, command, moment, env=None):
        """Runs command on a terminal of its own until moment(processes) holds, then types Ctrl+C
        there; the seconds to its end."""
        mark = "%s-%d-%s" % (name, os.getpid(), time.time())
        self.marks.append(mark)
        environment = dict(os.environ)
        for variable in ("DISPLAY", "WINEPREFIX", "TESS_BIN"):
            environment.pop(variable, None)
        environment.update(env or {})
        environment[MARK] = mark
        log = open(os.path.join(self.work, name.replace(" ", "-") + ".log"), "wb")
        terminal, slave = os.openpty()
        pid = os.fork()
        if pid == 0:
            try:
                os.close(terminal)
                os.login_tty(slave)
                signal.signal(signal.SIGINT, signal.SIG_DFL)
                os.execve(command[0], command, environment)
            finally:
                os._exit(127)
        os.close(slave)
        status = None

        def read(seconds):
            """What the terminal shows within the time goes to the log; the command's status
            once it has ended."""
            ready, _, _ = select.select([terminal], [], [], seconds)
            if ready:
                try:
                    log.write(os.read(terminal, 65536))
                except OSError:
                    pass
            ended, code = os.waitpid(pid, os.WNOHANG)
            return code if ended else None

        started = time.time()
        try:
            while not moment(marked(mark)):
                status = read(0.01)
                if status is not None:
                    self.fail("%s ended (%s) before the moment came" % (name, status))
                if time.time() - started > MOMENT_WITHIN:
                    self.fail("%s: the moment did not come" % name)
            os.write(terminal, b"\x03")
            sent = time.time()
            while status is None and time.time() - sent < ENDS_WITHIN:
                status = read(0.05)
            if status is None:
                self.fail("%s still runs %d s after the Ctrl+C: %s" % (name, ENDS_WITHIN, sorted(marked(mark).values())))
            took = time.time() - sent
            self.assertNotEqual(0, status, "%s ended as if it had succeeded" % name)
            left = marked(mark)
            for _ in range(50):
                if not left:
                    break
                time.sleep(0.1)
                left = marked(mark)
            self.assertEqual([], sorted(left.values()), "%s left these running" % name)
            print("%s: ended %.1f s after the Ctrl+C, %.1f s after its start" % (name, took, sent - started))
            return took
        finally:
            if status is None:
                os.kill(pid, signal.SIGKILL)
                os.waitpid(pid, 0)
            os.close(terminal)
            log.close()

    # ------------------------------------------------------------------ a session of its own

    def test_a_session_of_its_own_ends_and_is_removed_at_every_moment(self):
        running = os.path.join(self.work, "running.ready")
        command = [os.path.join(BUILD, "wine-own.sh"), None, KEEPER, windows_path(running)]
        moments = [
            ("copying", lambda p: any(c.startswith(("cp ", "xargs ")) for c in p.values())),
            ("display", lambda p: any(c.startswith("Xvfb") for c in p.values())),
            ("booting", lambda p: any("system32\\wineboot.exe" in c for c in p.values())),
            ("desktop", lambda p: any("desktop.ready" in c for c in p.values())),
            ("running", lambda p: os.path.exists(running)),
        ]
        for moment, holds in moments:
            with self.subTest(moment=moment):
                name = "interrupt-own-%d-%s" % (os.getpid(), moment)
                command[1] = name
                if os.path.exists(running):
                    os.remove(running)
                self.interrupt("wine-own " + moment, command, holds)
                prefix = os.path.join(BUILD, "wine-own", name)
                self.assertFalse(os.path.exists(prefix), "the session's prefix is left: " + prefix)
                shell('tess_prefix_drop "$1"', prefix)

    # ------------------------------------------------------------------ the test command

    def test_the_test_command_ends_and_stops_all_it_started_at_every_moment(self):
        for moment in ("starting", "booting", "registry", "display", "desktop", "testing"):
            with self.subTest(moment=moment):
                self.interrupt_the_test_command(moment)

    def interrupt_the_test_command(self, moment):
        # The tree: the scripts under test, a build that is done, a Wine prefix made once.
        root = os.path.join(self.work, "tree-" + moment)
        os.makedirs(os.path.join(root, "tools"))
        os.makedirs(os.path.join(root, "build", "tools"))
        shutil.copy(os.path.join(SOURCE, "test.sh"), root)
        shutil.copy(os.path.join(SOURCE, "tools", "wine-env.sh"), os.path.join(root, "tools"))
        with open(os.path.join(root, "tools", "build.sh"), "w") as f:
            f.write("#!/bin/sh\nexit 0\n")
        os.chmod(os.path.join(root, "tools", "build.sh"), 0o755)
        shutil.copy(KEEPER, os.path.join(root, "build", "tools"))
        if moment not in ("starting", "booting"):
            # Booted already, as a prefix is after the first run (the first boot takes long).
            self.assertEqual(0, shell('tess_prefix_copy "$TESS_TEMPLATE_PREFIX" "$1"',
                                      os.path.join(root, "build", "wineprefix")).returncode)
        # Its ctest runs one program in a session of its own, as the test programs do.
        running = os.path.join(root, "running.ready")
        own = "interrupt-tests-%d-%s" % (os.getpid(), moment)
        bin_dir = os.path.join(root, "bin")
        os.makedirs(bin_dir)
        with open(os.path.join(bin_dir, "ctest"), "w") as f:
            f.write('#!/bin/bash\nexec "%s" %s "%s" "%s"\n' % (os.path.join(BUILD, "wine-own.sh"), own, KEEPER,
                                                              windows_path(running)))
        os.chmod(os.path.join(bin_dir, "ctest"), 0o755)
        moments = {
            "starting": lambda p: any("wineserver" in c for c in p.values()),
            "booting": lambda p: any("system32\\wineboot.exe" in c for c in p.values()),
            "registry": lambda p: any("reg.exe" in c for c in p.values()),
            "display": lambda p: any(c.startswith("Xvfb") for c in p.values()),
            "desktop": lambda p: any("desktop.ready" in c for c in p.values()),
            "testing": lambda p: os.path.exists(running),
        }
        path = bin_dir + os.pathsep + os.environ.get("PATH", "")
        self.interrupt("test.sh " + moment, [os.path.join(root, "test.sh")], moments[moment], {"PATH": path})
        prefix = os.path.join(BUILD, "wine-own", own)
        self.assertFalse(os.path.exists(prefix), "the session's prefix is left: " + prefix)
        shell('tess_prefix_drop "$1"', prefix)


if __name__ == "__main__":
    unittest.main(verbosity=2)
