#!/usr/bin/python3
"""The program's HTTPS from outside, with a throwaway self-signed certificate
that openssl makes: the page and an API call over TLS to a client that trusts
that certificate alone, the certificates and keys the program refuses (one
line on standard error, exit 2), and the warning, once, that the token
travels in the clear when the page is served beyond this machine without
TLS. Usage: https_test.py PROGRAM TRACE_CARD"""
import http.client
import json
import os
import re
import shutil
import ssl
import subprocess
import sys
import tempfile
import time
import unittest

PROGRAM, TRACE_CARD = sys.argv[1:3]
del sys.argv[1:3]


class HttpsTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.folder = tempfile.mkdtemp(prefix="web-https-test-")
        bin_folder = os.path.join(cls.folder, "bin")
        os.makedirs(bin_folder)
        cls.program = os.path.join(bin_folder, "led-matrix-player")
        shutil.copy(PROGRAM, cls.program)
        shutil.copy(TRACE_CARD, os.path.join(bin_folder, "libk8055d.so"))
        cls.play = os.path.join(cls.folder, "play")
        os.makedirs(cls.play)
        with open(os.path.join(cls.play, "playlist.xml"), "w") as f:
            f.write('<?xml version="1.0" encoding="UTF-8"?>\n<playlist><header><name>T</name></header></playlist>\n')
        runtime = os.path.join(cls.folder, "runtime")
        os.makedirs(runtime, mode=0o700)
        cls.env = dict(os.environ, QT_QPA_PLATFORM="offscreen", XDG_RUNTIME_DIR=runtime, LC_ALL="C.UTF-8",
                       E2E_CARD_TRACE=os.path.join(cls.folder, "trace"),
                       XDG_CONFIG_HOME=os.path.join(cls.folder, "config"))
        cls.env.pop("LED_MATRIX_WEB", None)
        # As under a system service: no desktop bus, which the program says.
        cls.env.pop("DBUS_SESSION_BUS_ADDRESS", None)
        cls.cert, cls.key = cls.file("cert.pem"), cls.file("key.pem")
        cls.openssl("req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes",
                    "-keyout", cls.key, "-out", cls.cert, "-days", "2", "-subj", "/CN=127.0.0.1",
                    "-addext", "subjectAltName=IP:127.0.0.1,DNS:localhost")
        cls.other_key = cls.file("other-key.pem")
        cls.openssl("genpkey", "-algorithm", "EC", "-pkeyopt", "ec_paramgen_curve:P-256", "-out", cls.other_key)

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.folder)

    @classmethod
    def file(cls, name):
        return os.path.join(cls.folder, name)

    @classmethod
    def openssl(cls, *arguments):
        subprocess.run(["openssl", *arguments], check=True, capture_output=True)

    def start(self, *web):
        """Starts the program serving the page as `web` says; returns it, its
        log and the first line naming the page's address."""
        log = open(self.file("program.log"), "w+")
        self.addCleanup(log.close)
        program = subprocess.Popen([self.program, "--play", "--card", "0", *web, self.play], env=self.env,
                                   stdout=log, stderr=log)
        self.addCleanup(lambda: (program.terminate(), program.wait(timeout=30)))
        deadline = time.monotonic() + 60
        while time.monotonic() < deadline and program.poll() is None:
            log.seek(0)
            found = re.search(r"the page is at (\S+)", log.read())
            if found:
                return program, log, found.group(1)
            time.sleep(0.05)
        log.seek(0)
        self.fail("the program printed no address: " + log.read())

    def test_page_and_api_over_tls(self):
        _, log, url = self.start("--web", "127.0.0.1:0", "--web-cert", self.cert, "--web-key", self.key)
        found = re.fullmatch(r"https://127\.0\.0\.1:(\d+)/#token=([A-Za-z0-9_-]{43})", url)
        self.assertIsNotNone(found, url)
        port, token = int(found.group(1)), found.group(2)
        context = ssl.create_default_context(cafile=self.cert)

        def ask(path, headers):
            connection = http.client.HTTPSConnection("127.0.0.1", port, context=context, timeout=30)
            try:
                connection.request("GET", path, headers=headers)
                response = connection.getresponse()
                return response.status, dict(response.getheaders()), response.read().decode()
            finally:
                connection.close()

        status, headers, body = ask("/", {})
        self.assertEqual(status, 200)
        self.assertIn("Play Playlist", body)
        self.assertEqual(headers["Content-Security-Policy"], "default-src 'self'")
        status, headers, body = ask("/api/v1/status", {"Authorization": "Bearer " + token})
        self.assertEqual(status, 200, body)
        self.assertIn(json.loads(body)["status"], ("playing", "paused", "stopped"))
        self.assertEqual(headers["Cache-Control"], "no-store")
        # On loopback the token never leaves the machine: no warning.
        log.seek(0)
        self.assertNotIn("in the clear", log.read())

    def test_certificates_and_keys_refused(self):
        broken = self.file("broken.pem")
        with open(broken, "w") as f:
            f.write("-----BEGIN PRIVATE KEY-----\nAAAA\n-----END PRIVATE KEY-----\n")
        missing = self.file("missing.pem")
        unusable = "cannot serve HTTPS with the certificate '%s' and the key '%s': "
        rows = [
            ("no certificate file", missing, self.key, "cannot read the certificate '%s': " % missing),
            ("a folder for the key", self.cert, self.folder, "cannot read the key '%s': " % self.folder),
            ("a broken key", self.cert, broken, unusable % (self.cert, broken)),
            ("another certificate's key", self.cert, self.other_key, unusable % (self.cert, self.other_key)),
            ("certificate and key swapped", self.key, self.cert, unusable % (self.key, self.cert)),
        ]
        for name, certificate, key, says in rows:
            with self.subTest(name):
                done = subprocess.run([self.program, "--play", "--web", "127.0.0.1:0", "--web-cert", certificate,
                                       "--web-key", key, self.play], env=self.env, capture_output=True, text=True,
                                      timeout=60)
                self.assertEqual(done.returncode, 2, done.stderr)
                self.assertEqual(done.stdout, "")
                lines = done.stderr.splitlines()
                self.assertEqual(len(lines), 1, done.stderr)
                self.assertTrue(lines[0].startswith("led-matrix-player: " + says), lines[0])

    def test_clear_text_warning_once_beyond_loopback(self):
        program, log, url = self.start("--web", "0.0.0.0:0")
        self.assertTrue(url.startswith("http://"), url)
        program.terminate()
        program.wait(timeout=30)
        log.seek(0)
        text = log.read()
        self.assertEqual(len(re.findall("the page's token travels in the clear on 0.0.0.0", text)), 1, text)

if __name__ == "__main__":
    if not shutil.which("openssl"):
        print("skipped: openssl (package openssl) makes the test's certificate")
        sys.exit(77)
    unittest.main()
