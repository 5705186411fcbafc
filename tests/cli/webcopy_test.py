#!/usr/bin/env python3
"""The webcopy command against local servers on 127.0.0.1: transfers, JSON events, exit codes,
a cancel by SIGINT and the terminal progress line. Usage: webcopy_test.py WEBCOPY SERVERS_DIR"""
import fcntl
import hashlib
import json
import os
import pty
import select
import signal
import struct
import subprocess
import sys
import tempfile
import termios
import time
import unittest

WEBCOPY = SERVERS = None
DEADLINE_SECONDS = 60
DONE, ITEM_FAILED, BAD_USAGE, CANCELLED = 0, 1, 2, 3


def digest(path):
    with open(path, "rb") as f:
        return hashlib.sha256(f.read()).hexdigest()


class Server:
    """A test server script that prints "PORT n" and serves until its standard input ends."""

    def __init__(self, script, *args):
        self.process = subprocess.Popen(["/usr/bin/python3", os.path.join(SERVERS, script), *args],
                                        stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True)
        ready, _, _ = select.select([self.process.stdout], [], [], DEADLINE_SECONDS)
        line = self.process.stdout.readline() if ready else ""
        if not line.startswith("PORT "):
            self.stop()
            raise RuntimeError("%s did not start" % script)
        self.port = int(line.split()[1])

    def stop(self):
        self.process.stdin.close()
        try:
            self.process.wait(timeout=10)
        except subprocess.TimeoutExpired:
            self.process.kill()
            self.process.wait(timeout=10)


class WebCopyTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.work = tempfile.TemporaryDirectory()
        cls.root = cls.work.name
        cls.docroot = os.path.join(cls.root, "www")
        cls.ftproot = os.path.join(cls.root, "ftp")
        os.makedirs(cls.docroot)
        os.makedirs(os.path.join(cls.ftproot, "pub"))
        cls.payload = os.urandom(3 * 1000 * 1000)
        for path in (os.path.join(cls.docroot, "data.bin"), os.path.join(cls.ftproot, "pub", "data.bin"),
                     os.path.join(cls.root, "local.bin")):
            with open(path, "wb") as f:
                f.write(cls.payload)
        cls.http_log = os.path.join(cls.root, "http.log")
        cls.http = Server("http_server.py", "--docroot", cls.docroot, "--log", cls.http_log)
        cls.ftp = Server("ftp_server.py", "--root", cls.ftproot, "--log", os.path.join(cls.root, "ftp.log"))
        cls.base = "http://127.0.0.1:%d" % cls.http.port
        cls.ftp_base = "ftp://writer:secret@127.0.0.1:%d" % cls.ftp.port

    @classmethod
    def tearDownClass(cls):
        cls.http.stop()
        cls.ftp.stop()
        cls.work.cleanup()

    def setUp(self):
        self.out = tempfile.mkdtemp(dir=self.root)

    def run_webcopy(self, *args, **kwargs):
        return subprocess.run([WEBCOPY, *args], capture_output=True, text=True, timeout=DEADLINE_SECONDS, **kwargs)

    def events(self, result):
        return [json.loads(line) for line in result.stdout.splitlines()]

    def test_download_reports_its_events_in_order(self):
        result = self.run_webcopy("get", self.base + "/data.bin", "-o", self.out, "--json")
        self.assertEqual(result.returncode, DONE, result.stderr)
        self.assertEqual(digest(os.path.join(self.out, "data.bin")), hashlib.sha256(self.payload).hexdigest())
        events = self.events(result)
        names = [e["event"] for e in events]
        self.assertEqual(names[0], "FileStart")
        self.assertEqual(names[-3:], ["FileDone", "CopyDone", "Result"])
        progress = [e for e in events if e["event"] == "Progress"]
        self.assertTrue(progress)
        self.assertEqual(progress[-1]["size"], len(self.payload))
        self.assertEqual([e["size"] for e in progress], sorted(e["size"] for e in progress))
        self.assertTrue(all(e["item"] == 0 for e in events))
        self.assertEqual(events[-1]["cause"], "None")
        self.assertTrue(events[-1]["success"])

    def test_upload_puts_the_file_and_post_when_asked(self):
        source = os.path.join(self.root, "local.bin")
        for extra, method in (((), "PUT"), (("--post",), "POST")):
            with self.subTest(method=method):
                target = "/up/%s.bin" % method
                result = self.run_webcopy("put", source, self.base + target, *extra)
                self.assertEqual(result.returncode, DONE, result.stderr)
                with open(self.http_log) as f:
                    requests = [json.loads(line) for line in f if line.strip()]
                request = [r for r in requests if r["path"] == target][-1]
                self.assertEqual(request["method"], method)
                self.assertEqual(request["body_sha256"], hashlib.sha256(self.payload).hexdigest())

    def test_copy_and_ftp_round_trip(self):
        local = os.path.join(self.root, "local.bin")
        result = self.run_webcopy("copy", local, self.out, "--name", "copied.bin")
        self.assertEqual(result.returncode, DONE, result.stderr)
        self.assertEqual(digest(os.path.join(self.out, "copied.bin")), digest(local))
        result = self.run_webcopy("ftp-put", local, "%s/pub/sent.bin" % self.ftp_base)
        self.assertEqual(result.returncode, DONE, result.stderr)
        self.assertEqual(digest(os.path.join(self.ftproot, "pub", "sent.bin")), digest(local))
        result = self.run_webcopy("ftp-list", "%s/pub/" % self.ftp_base)
        self.assertEqual(result.returncode, DONE, result.stderr)
        self.assertEqual(sorted(result.stdout.split()), ["data.bin", "sent.bin"])
        result = self.run_webcopy("ftp-delete", "%s/pub/sent.bin" % self.ftp_base)
        self.assertEqual(result.returncode, DONE, result.stderr)
        self.assertFalse(os.path.exists(os.path.join(self.ftproot, "pub", "sent.bin")))

    def test_job_file_runs_every_item_with_its_fields(self):
        job = {
            "settings": {"Agent": "JobAgent", "Timeout": 30},
            "items": [
                {"Protocol": "wpHttp", "URL": self.base + "/data.bin", "TargetDir": self.out,
                 "TargetFilename": "http.bin"},
                {"Protocol": "wpFtp", "FTPHost": "127.0.0.1", "FTPPort": self.ftp.port, "FTPUserID": "reader",
                 "FTPPassword": "secret", "URL": "/pub/data.bin", "TargetDir": self.out, "TargetFilename": "ftp.bin"},
                {"Protocol": "wpFile", "URL": os.path.join(self.root, "local.bin"), "TargetDir": self.out,
                 "TargetFilename": "file.bin"},
                {"Protocol": "wpHttp", "Active": False, "URL": self.base + "/data.bin", "TargetDir": self.out,
                 "TargetFilename": "inactive.bin"},
            ],
        }
        path = os.path.join(self.out, "job.json")
        with open(path, "w") as f:
            json.dump(job, f)
        result = self.run_webcopy("run", path, "--json")
        self.assertEqual(result.returncode, DONE, result.stderr)
        for name in ("http.bin", "ftp.bin", "file.bin"):
            self.assertEqual(digest(os.path.join(self.out, name)), hashlib.sha256(self.payload).hexdigest())
        self.assertFalse(os.path.exists(os.path.join(self.out, "inactive.bin")))
        events = self.events(result)
        self.assertEqual([e["item"] for e in events if e["event"] == "FileStart"], [0, 1, 2])
        self.assertEqual([e["item"] for e in events if e["event"] == "Result"], [0, 1, 2, 3])
        with open(self.http_log) as f:
            agents = [json.loads(line)["headers"].get("user-agent") for line in f if line.strip()]
        self.assertIn("JobAgent", agents)

    def test_exit_codes_and_failures(self):
        cases = [
            ("404", ["get", self.base + "/missing.bin", "-o", self.out], ITEM_FAILED, "ServerStatus"),
            ("unknown option", ["get", "--frob", self.base + "/data.bin"], BAD_USAGE, '"--frob"'),
            ("malformed URL", ["get", "http//nohost", "-o", self.out], BAD_USAGE, '"http//nohost"'),
            ("unknown command", ["fetch", self.base], BAD_USAGE, '"fetch"'),
            ("missing operand", ["put", "file-only"], BAD_USAGE, "put: expected FILE URL"),
        ]
        for name, args, code, said in cases:
            with self.subTest(name):
                result = self.run_webcopy(*args)
                self.assertEqual(result.returncode, code, result.stderr)
                self.assertIn(said, result.stderr)
                if code == BAD_USAGE:
                    self.assertEqual(len(result.stderr.strip().splitlines()), 1)
        self.assertEqual(os.listdir(self.out), [])

    def test_wrong_job_file_names_the_field_and_transfers_nothing(self):
        good = {"Protocol": "wpHttp", "URL": self.base + "/data.bin", "TargetDir": self.out}
        cases = [
            ("unknown item field", {"items": [good, {"URL": "x", "Colour": "red"}]}, "items[1].Colour: unknown field"),
            ("wrong type", {"items": [good, dict(good, FTPPort="21")]}, "items[1].FTPPort: expected a whole number"),
            ("unknown enumeration value", {"items": [dict(good, Protocol="wpGopher")]}, "items[0].Protocol: expected one of"),
            ("unknown setting", {"settings": {"Speed": 1}, "items": [good]}, "settings.Speed: unknown field"),
            ("no items", {"settings": {}}, "items: expected a list"),
        ]
        for name, job, said in cases:
            with self.subTest(name):
                path = os.path.join(self.root, "bad.json")
                with open(path, "w") as f:
                    json.dump(job, f)
                result = self.run_webcopy("run", path)
                self.assertEqual(result.returncode, BAD_USAGE)
                self.assertIn(said, result.stderr)
                self.assertEqual(os.listdir(self.out), [])

    def test_interrupt_cancels_a_stalled_download_and_leaves_no_target(self):
        process = subprocess.Popen([WEBCOPY, "get", self.base + "/data.bin?stall=1000", "-o", self.out,
                                    "--name", "stalled.bin", "--json"], stdout=subprocess.PIPE, text=True)
        try:
            # The first block has arrived: the transfer is under way and now stalls.
            deadline = time.monotonic() + DEADLINE_SECONDS
            started = False
            while not started and time.monotonic() < deadline:
                line = process.stdout.readline()
                if not line:
                    break
                started = json.loads(line)["event"] == "Progress"
            self.assertTrue(started)
            process.send_signal(signal.SIGINT)
            rest = process.stdout.read()
            self.assertEqual(process.wait(timeout=DEADLINE_SECONDS), CANCELLED)
        finally:
            if process.poll() is None:
                process.kill()
                process.wait(timeout=10)
            process.stdout.close()
        result = [json.loads(line) for line in rest.splitlines() if '"Result"' in line][-1]
        self.assertEqual(result["cause"], "Cancelled")
        self.assertEqual(os.listdir(self.out), [])

    def test_progress_line_on_a_terminal_only(self):
        master, slave = pty.openpty()
        columns = 120
        fcntl.ioctl(slave, termios.TIOCSWINSZ, struct.pack("HHHH", 24, columns, 0, 0))
        process = subprocess.Popen([WEBCOPY, "get", self.base + "/data.bin?rate=3000000", "-o", self.out],
                                   stdout=subprocess.DEVNULL, stderr=slave)
        os.close(slave)
        shown = b""
        deadline = time.monotonic() + DEADLINE_SECONDS
        while time.monotonic() < deadline:
            ready, _, _ = select.select([master], [], [], 1)
            if not ready:
                continue
            try:
                chunk = os.read(master, 4096)
            except OSError:
                break
            if not chunk:
                break
            shown += chunk
        os.close(master)
        self.assertEqual(process.wait(timeout=DEADLINE_SECONDS), DONE)
        text = shown.decode(errors="replace")
        redraws = [part for part in text.split("\r") if part.strip()]
        self.assertIn("100%", redraws[-1])
        self.assertIn("data.bin", redraws[-1])
        self.assertTrue(all(len(part.replace("\x1b[K", "")) < columns for part in redraws))
        # Redrawn in place, and calmly: about one second of transfer, not one line per block.
        self.assertGreaterEqual(len(redraws), 2)
        self.assertLess(len(redraws), 20)
        self.assertNotIn("\n", text.rstrip("\r\n"))
        quiet = self.run_webcopy("get", self.base + "/data.bin", "-o", self.out, "--name", "quiet.bin")
        self.assertEqual(quiet.returncode, DONE)
        self.assertEqual(quiet.stderr, "")


if __name__ == "__main__":
    WEBCOPY, SERVERS = sys.argv[1], sys.argv[2]
    unittest.main(argv=sys.argv[:1], verbosity=2)
