#!/usr/bin/python3
"""The web page in a real browser (headless Chromium through Selenium) against
the real program, playing unattended with the recording card library beside a
copy of it. Usage: page_test.py PROGRAM TRACE_CARD ARTIFACTS"""
import os
import re
import shutil
import subprocess
import sys
import tempfile
import unittest

from selenium import webdriver
from selenium.common.exceptions import TimeoutException
from selenium.webdriver.chrome.service import Service
from selenium.webdriver.common.by import By
from selenium.webdriver.support.ui import WebDriverWait

PROGRAM, TRACE_CARD, ARTIFACTS = sys.argv[1:4]
del sys.argv[1:4]

ROW = "010101010101010101"
# A still frame: rows 0 and 2 lit in every other column, row 4 in all.
STILL = ["010101010101010101", "000000000000000000", "010101010101010101", "000000000000000000",
         "111111111111111111", "000000000000000000", "000000000000000000", "000000000000000000"]


def movie(rows_per_frame, duration):
    frames = "".join('<frame duration="%d">%s</frame>' % (duration, "".join("<row>%s</row>" % r for r in rows))
                     for rows in rows_per_frame)
    return ('<?xml version="1.0" encoding="UTF-8"?><blm width="18" height="8" bits="1" channels="1">'
            "<header><title>t</title><description/><creator/><author/><email/><url/><duration>0</duration>"
            "<loop>no</loop></header>%s</blm>" % frames)


def columns(rows):
    return [sum(1 << r for r in range(5) if rows[r][c] == "1") for c in range(18)]


class PageTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.folder = tempfile.mkdtemp(prefix="web-page-test-")
        os.makedirs(os.path.join(cls.folder, "bin"))
        shutil.copy(PROGRAM, os.path.join(cls.folder, "bin", "led-matrix-player"))
        shutil.copy(TRACE_CARD, os.path.join(cls.folder, "bin", "libk8055d.so"))
        play = os.path.join(cls.folder, "play")
        os.makedirs(play)
        with open(os.path.join(play, "still.xml"), "w") as f:
            f.write(movie([STILL, STILL], 300))
        cls.playlist = os.path.join(play, "playlist.xml")
        with open(cls.playlist, "w") as f:
            f.write('<?xml version="1.0" encoding="UTF-8"?>\n<playlist>\n  <header><name>Test</name></header>\n'
                    "  <ani><name>Still</name><path>still.xml</path><replay>1000</replay></ani>\n"
                    "  <ani><name>Zweiter</name><path>still.xml</path><replay>0</replay></ani>\n</playlist>\n")
        cls.trace = os.path.join(cls.folder, "trace")
        env = dict(os.environ, QT_QPA_PLATFORM="offscreen", E2E_CARD_TRACE=cls.trace,
                   XDG_CONFIG_HOME=os.path.join(cls.folder, "config"))
        cls.log = open(os.path.join(cls.folder, "program.log"), "w+")
        cls.program = subprocess.Popen([os.path.join(cls.folder, "bin", "led-matrix-player"), "--play", "--card", "0",
                                        "--web", "127.0.0.1:0", play], env=env, stderr=cls.log, stdout=cls.log)
        cls.url = None
        for _ in range(600):
            cls.log.seek(0)
            found = re.search(r"the page is at (http://\S+)", cls.log.read())
            if found:
                cls.url = found.group(1)
                break
            if cls.program.poll() is not None:
                break
            subprocess.run(["sleep", "0.05"])
        assert cls.url, "the program printed no address"
        options = webdriver.ChromeOptions()
        options.binary_location = "/usr/bin/chromium"
        for argument in ["--headless=new", "--no-sandbox", "--disable-gpu", "--disable-dev-shm-usage",
                         "--disable-background-networking", "--disable-extensions", "--no-first-run",
                         "--window-size=360,800"]:
            options.add_argument(argument)
        cls.browser = webdriver.Chrome(service=Service("/usr/bin/chromedriver"), options=options)
        cls.wait = WebDriverWait(cls.browser, 20)
        cls.browser.get(cls.url)

    @classmethod
    def tearDownClass(cls):
        os.makedirs(ARTIFACTS, exist_ok=True)
        for width, name in [(360, "phone"), (1200, "desktop")]:
            cls.browser.set_window_size(width, 1000)
            cls.browser.execute_script("window.scrollTo(0, 0);")
            cls.browser.save_screenshot(os.path.join(ARTIFACTS, "web-page-%s.png" % name))
        cls.browser.quit()
        cls.program.terminate()
        cls.program.wait(timeout=30)
        cls.log.seek(0)
        with open(os.path.join(ARTIFACTS, "program.log"), "w") as out:
            out.write(cls.log.read())
        shutil.rmtree(cls.folder)

    def text(self, element_id):
        return self.browser.find_element(By.ID, element_id).text

    # The list is drawn anew whenever it is loaded: the button is looked up
    # and clicked in one go.
    def click_in_entry(self, index, label):
        self.browser.execute_script(
            "document.querySelectorAll('#playlist li')[arguments[0]]"
            ".querySelector(`button[aria-label='${arguments[1]}']`).click();", index, label)

    # The entries as the list shows them, read in one go.
    def entries(self):
        return self.browser.execute_script(
            "return Array.from(document.querySelectorAll('#playlist li .name'), (e) => e.textContent);")

    def trace_words(self):
        with open(self.trace) as f:
            return [int(line.split()[1]) for line in f if line.startswith("word ")]

    def playlist_text(self):
        with open(self.playlist) as f:
            return f.read()

    def test_1_live_matrix_shows_the_cards_frame(self):
        expected = columns(STILL)
        self.wait.until(lambda b: b.find_element(By.ID, "matrix").get_attribute("data-columns")
                        == ",".join(map(str, expected)))
        # The card got the same words, column by column, frame after frame;
        # every column has a lit LED, so a frame is 18 lit words.
        # The card is still playing as the trace is read: its last frame may
        # be cut short, and then it is the start of a whole one.
        lit = [w & 31 for w in self.trace_words() if w != 0]
        whole = len(lit) // len(expected)
        self.assertGreater(whole, 0)
        for start in range(0, len(lit), len(expected)):
            frame = lit[start:start + len(expected)]
            self.assertEqual(frame, expected[:len(frame)], "frame %d of the trace" % (start // len(expected)))
        self.assertEqual(self.browser.find_element(By.ID, "halt").text, "Halt")

    def test_2_halt_stops_the_card(self):
        self.browser.find_element(By.ID, "halt").click()
        self.wait.until(lambda b: b.find_element(By.ID, "halt").text == "Weiter")
        # The frame in hand completes; then nothing more reaches the card.
        settled = len(self.trace_words())
        with self.assertRaises(TimeoutException):
            WebDriverWait(self.browser, 2).until(lambda b: len(self.trace_words()) > settled + 36)
        self.browser.find_element(By.ID, "halt").click()
        self.wait.until(lambda b: b.find_element(By.ID, "halt").text == "Halt")
        self.wait.until(lambda b: len(self.trace_words()) > settled + 36)

    def test_3_added_text_is_in_the_file_and_played(self):
        self.browser.find_element(By.NAME, "text").send_keys("Neu")
        self.browser.find_element(By.NAME, "name").send_keys("Neuer Text")
        self.browser.find_element(By.ID, "preview").click()
        self.wait.until(lambda b: len(b.find_elements(By.CSS_SELECTOR, "#filmstrip canvas")) > 0)
        self.browser.find_element(By.ID, "add").click()
        self.wait.until(lambda b: any("Neuer Text" in entry for entry in self.entries()))
        self.assertRegex(self.playlist_text(), r"<name>Neuer Text</name>\s*<filename>web-\d{8}-\d{6}-neu\.xml")
        # Once the player has read the file again it has the entry, and plays it from here.
        self.wait.until(lambda b: "von 3" in b.find_element(By.ID, "entry").text)
        self.click_in_entry(2, "Ab hier spielen")
        try:
            self.wait.until(lambda b: "Neuer Text" in b.find_element(By.ID, "entry").text)
        except TimeoutException:
            self.fail("not played: entry '%s', error '%s'" % (self.text("entry"), self.text("command-error")))

    def test_4_remove_and_reorder_change_the_file_as_shown(self):
        self.wait.until(lambda b: len(self.entries()) == 3)
        self.click_in_entry(1, "Nach oben")
        self.wait.until(lambda b: self.entries()[0].startswith("1. Zweiter"))
        text = self.playlist_text()
        self.assertLess(text.index("Zweiter"), text.index("Still"))
        self.browser.execute_script("window.confirm = () => true;")
        self.click_in_entry(0, "Entfernen")
        self.wait.until(lambda b: len(self.entries()) == 2)
        self.assertNotIn("Zweiter", self.playlist_text())
        self.assertIn("<header><name>Test</name></header>", self.playlist_text())


if __name__ == "__main__":
    unittest.main(verbosity=2)
