#!/usr/bin/python3
"""A real browser on the owner's web page: headless Chromium, driven through
chromedriver by Selenium, logs in on a phone-sized window, reads the takings
of each café and the running stations, and compares them with what the test
read from the counters' own ledgers. Screenshots at 390x844 (both languages)
and of a desktop window go to the folder given.

Usage: browser_check.py URL EXPECTED.json SCREENSHOT_DIR
The owner's name and password come in WEB_OWNER and WEB_PASSWORD.
Exit status 0 when everything matched; each mismatch is printed.
"""
import json
import os
import sys

from selenium import webdriver
from selenium.webdriver.chrome.service import Service
from selenium.common.exceptions import TimeoutException
from selenium.webdriver.common.by import By
from selenium.webdriver.support.ui import WebDriverWait

url, expected_path, shots = sys.argv[1], sys.argv[2], sys.argv[3]
with open(expected_path, encoding="utf-8") as f:
    expected = json.load(f)
problems = []


def arrive(wanted):
    """The page the last click leads to: a click does not wait for the
    navigation it starts, so wait for it, within a bound."""
    try:
        WebDriverWait(driver, 60).until(lambda d: d.current_url == wanted)
    except TimeoutException:
        pass
    return driver.current_url


def check(what, seen, wanted):
    if seen != wanted:
        problems.append(f"{what}: the page shows {seen!r}, the ledgers {wanted!r}")


options = webdriver.ChromeOptions()
for flag in ("--headless=new", "--no-sandbox", "--disable-gpu", "--disable-dev-shm-usage",
             "--no-first-run", "--window-size=390,844", "--lang=en-GB"):
    options.add_argument(flag)
options.binary_location = "/usr/bin/chromium"
driver = webdriver.Chrome(service=Service("/usr/bin/chromedriver"), options=options)
try:
    driver.set_page_load_timeout(60)
    # The viewport itself is 390 x 844, as on the phone.
    driver.execute_cdp_cmd("Emulation.setDeviceMetricsOverride",
                           {"width": 390, "height": 844, "deviceScaleFactor": 2, "mobile": True})
    driver.get(url + "/")
    check("logged out, the page", driver.current_url, url + "/login")
    driver.find_element(By.NAME, "name").send_keys(os.environ["WEB_OWNER"])
    driver.find_element(By.NAME, "password").send_keys(os.environ["WEB_PASSWORD"])
    driver.find_element(By.CSS_SELECTOR, "form button[type=submit]").click()
    check("after logging in, the page", arrive(url + "/"), url + "/")
    cookie = driver.get_cookie("quendrix_session") or {}
    check("the session cookie is HttpOnly", cookie.get("httpOnly"), True)
    check("the session cookie is SameSite=Strict", cookie.get("sameSite"), "Strict")

    def read_takings():
        driver.get(url + expected["query"])
        amount = driver.find_element(By.CSS_SELECTOR, ".summary .amount").text
        cafes = {}
        # The first table after the running stations is the one per café;
        # its names are read as the browser shows them (markup as text).
        table = driver.find_element(By.CSS_SELECTOR, "#running ~ section table")
        for row in table.find_elements(By.CSS_SELECTOR, "tbody tr"):
            cells = [c.text for c in row.find_elements(By.TAG_NAME, "td")]
            cafes[cells[0]] = cells[3]
        running = sorted(c.text for c in driver.find_elements(
            By.CSS_SELECTOR, "#running tbody tr td:nth-child(2)"))
        return amount, cafes, running

    amount, cafes, running = read_takings()
    check("the total", amount, expected["total"])
    check("the takings per café", cafes, expected["cafes"])
    check("the running stations", running, expected["running"])
    width = driver.execute_script("return document.documentElement.scrollWidth")
    if width > 390:
        problems.append(f"the phone page is {width} px wide: it scrolls sideways")
    driver.save_screenshot(os.path.join(shots, "web-phone-en.png"))

    # Arabic by the page's own link: right to left, the same figures.
    driver.find_element(By.CSS_SELECTOR, "header a[hreflang=ar]").click()
    WebDriverWait(driver, 60).until(
        lambda d: d.find_element(By.TAG_NAME, "html").get_attribute("dir") == "rtl")
    check("the Arabic page's direction",
          driver.find_element(By.TAG_NAME, "html").get_attribute("dir"), "rtl")
    amount, cafes, running = read_takings()
    check("the total in Arabic", amount, expected["total"])
    check("the running stations in Arabic", running, expected["running"])
    driver.save_screenshot(os.path.join(shots, "web-phone-ar.png"))

    driver.execute_cdp_cmd("Emulation.setDeviceMetricsOverride",
                           {"width": 1280, "height": 900, "deviceScaleFactor": 1, "mobile": False})
    driver.get(url + expected["query"] + "&lang=en")
    driver.save_screenshot(os.path.join(shots, "web-desktop-en.png"))

    # Logging out by the button ends the session.
    driver.find_element(By.CSS_SELECTOR, "header form button").click()
    arrive(url + "/login")
    driver.get(url + "/")
    check("after logging out, the page", driver.current_url, url + "/login")
finally:
    driver.quit()

for p in problems:
    print(p)
sys.exit(1 if problems else 0)
