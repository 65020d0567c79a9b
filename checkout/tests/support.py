"""What the checkout tests share: running a program as the door does, judging its output by the
door's rules, and the Stripe stand-in as a separate process."""

import importlib.machinery
import importlib.util
import json
import os
import re
import subprocess
import sys
import tempfile
import urllib.parse
import urllib.request

CHECKOUT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
STANDIN = os.path.join(CHECKOUT, "tests", "stripe_standin.py")
STANDIN_KEY = "sk_test_tallypay_standin"

PURCHASE = {
    "TALLYPAY_CHECKOUT_PROTOCOL": "1",
    "TALLYPAY_ORDER_ID": "K7QXM-2PA9F",
    "TALLYPAY_ITEM": "A",
    "TALLYPAY_DESCRIPTION": "Gold access",
    "TALLYPAY_AMOUNT_CENTS": "1500",
    "TALLYPAY_AMOUNT": "15.00",
    "TALLYPAY_CURRENCY": "USD",
    "TALLYPAY_USER_NUMBER": "7",
    "TALLYPAY_NODE": "1",
}
STATES = ("paid", "open", "expired", "canceled")


def load_program(name):
    """The program as a module, for tests of its parts."""
    path = os.path.join(CHECKOUT, name)
    loader = importlib.machinery.SourceFileLoader("checkout_" + name, path)
    spec = importlib.util.spec_from_loader(loader.name, loader)
    module = importlib.util.module_from_spec(spec)
    loader.exec_module(module)
    return module


def run_program(name, arguments, variables, cwd=None):
    """Runs the program as the door does: executed directly (its first line finds Python), no
    shell, stdin /dev/null, the door's environment plus the purchase. Returns (code, out, err)."""
    environment = {k: v for k, v in os.environ.items() if not k.startswith("TALLYPAY_")}
    environment.update(variables)
    done = subprocess.run([os.path.join(CHECKOUT, name), *arguments], env=environment, cwd=cwd,
                          stdin=subprocess.DEVNULL, capture_output=True, timeout=60)
    return done.returncode, done.stdout.decode("latin-1"), done.stderr.decode("latin-1")


def accepted_start(testcase, output):
    """The start reply as a protocol 1 door takes it: one JSON object on one line, a link of at
    most 512 printable bytes starting https:// or http://, a reference of at most 64 printable
    bytes without blanks."""
    testcase.assertTrue(output.endswith("\n"), output)
    testcase.assertEqual(output.count("\n"), 1, output)
    reply = json.loads(output)
    testcase.assertIsInstance(reply, dict)
    testcase.assertEqual(reply.get("protocol"), 1)
    testcase.assertRegex(reply.get("url", ""), r"\Ahttps?://[!-~]{1,504}\Z")
    testcase.assertLessEqual(len(reply["url"]), 512)
    testcase.assertRegex(reply.get("ref", ""), r"\A[!-~]{1,64}\Z")
    if "expires" in reply:
        testcase.assertRegex(reply["expires"], r"\A\d{4}-\d\d-\d\dT\d\d:\d\d:\d\dZ\Z")
    if "wait" in reply:
        testcase.assertIsInstance(reply["wait"], bool)
    return reply


class StandIn:
    """The stand-in server in a process of its own, as the door's own tests will run it."""

    def __enter__(self):
        self.process = subprocess.Popen([sys.executable, STANDIN, "--port", "0"],
                                        stdout=subprocess.PIPE, stdin=subprocess.DEVNULL)
        line = self.process.stdout.readline().decode().strip()
        if not re.fullmatch(r"[0-9]+", line):
            self.process.kill()
            raise RuntimeError(f"the stand-in printed {line!r}, not its port")
        self.port = int(line)
        self.base = f"http://127.0.0.1:{self.port}"
        return self

    def __exit__(self, *exception):
        self.process.terminate()
        self.process.wait(timeout=30)
        self.process.stdout.close()

    def control(self, path, **params):
        """POST /_standin/PATH with a form body; the JSON reply."""
        data = urllib.parse.urlencode(params).encode()
        with urllib.request.urlopen(self.base + "/_standin/" + path, data=data, timeout=30) as r:
            return json.load(r)

    def requests(self):
        with urllib.request.urlopen(self.base + "/_standin/requests", timeout=30) as reply:
            return json.load(reply)["data"]

    def api(self, method, path, params=None, authorization="Bearer " + STANDIN_KEY,
            content_type=None):
        """A raw API request: (HTTP status, JSON reply)."""
        data = urllib.parse.urlencode(params or {})
        url = self.base + path + ("?" + data if method == "GET" and data else "")
        request = urllib.request.Request(url, method=method,
                                         data=data.encode() if method != "GET" else None)
        if authorization:
            request.add_header("Authorization", authorization)
        if method != "GET":
            request.add_header("Content-Type",
                               content_type or "application/x-www-form-urlencoded")
        try:
            with urllib.request.urlopen(request, timeout=30) as reply:
                return reply.status, json.load(reply)
        except urllib.error.HTTPError as error:
            with error:
                return error.code, json.load(error)


def key_file(folder, key=STANDIN_KEY, mode=0o600):
    """A new key file in the folder."""
    descriptor, path = tempfile.mkstemp(suffix=".key", dir=folder)
    with os.fdopen(descriptor, "w") as file:
        file.write(key + "\n")
    os.chmod(path, mode)
    return path


def scratch(testcase):
    folder = tempfile.TemporaryDirectory(prefix="tallypay-checkout-")
    testcase.addCleanup(folder.cleanup)
    return folder.name
