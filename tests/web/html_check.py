#!/usr/bin/env python3
"""Serves examples/site with the real `wendril serve`, validates every page it renders with the
HTML validator that scripts/setup-node installs, then opens the main page in headless Chromium
and checks the screenshot: the window's size, and enough pixels that are not the background.

    html_check.py WENDRIL NODE CHECKER SITE
"""
import os
import shutil
import socket
import subprocess
import sys
import tempfile
import time
import urllib.request

ENV = {"PATH": "/usr/local/bin:/usr/bin:/bin", "LANG": "C.UTF-8", "NO_COLOR": "1",
       "HOME": tempfile.gettempdir()}
PAGES = ["/", "/about"]
WIDTH, HEIGHT = 1024, 768


def free_port():
    with socket.socket(socket.AF_INET, socket.SOCK_STREAM) as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def wait_for(port, server):
    for _ in range(100):
        if server.poll() is not None:
            sys.exit(f"wendril serve stopped ({server.returncode})")
        try:
            with socket.create_connection(("127.0.0.1", port), timeout=0.2):
                return
        except OSError:
            time.sleep(0.1)
    sys.exit("wendril serve did not start listening")


def screenshot(url, out):
    browser = shutil.which("chromium", path=ENV["PATH"])
    if not browser:
        sys.exit("headless Chromium is not installed: run scripts/setup --test")
    profile = tempfile.mkdtemp(prefix="wendril-chromium-")
    try:
        subprocess.run([browser, "--headless", "--no-sandbox", "--disable-gpu",
                        "--hide-scrollbars", f"--user-data-dir={profile}",
                        f"--window-size={WIDTH},{HEIGHT}", f"--screenshot={out}", url],
                       env=ENV, capture_output=True, timeout=90, check=True)
    finally:
        shutil.rmtree(profile, ignore_errors=True)
    from PIL import Image
    image = Image.open(out).convert("RGB")
    if image.size != (WIDTH, HEIGHT):
        sys.exit(f"screenshot is {image.size}, expected {(WIDTH, HEIGHT)}")
    colours = image.getcolors(WIDTH * HEIGHT)
    background = max(colours)[1]
    drawn = sum(count for count, colour in colours if colour != background)
    # The page's header band alone covers well over 2% of the window.
    if drawn < WIDTH * HEIGHT * 0.02:
        sys.exit(f"screenshot is nearly blank: {drawn} pixels differ from the background")
    print(f"screenshot {image.size[0]}x{image.size[1]}, {drawn} drawn pixels")


def main():
    wendril, node, checker, site = sys.argv[1:5]
    port = free_port()
    out = tempfile.mkdtemp(prefix="wendril-html-")
    server = subprocess.Popen([wendril, "serve", site, "--port", str(port)], env=ENV,
                              stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    try:
        wait_for(port, server)
        files = []
        for page in PAGES:
            with urllib.request.urlopen(f"http://127.0.0.1:{port}{page}", timeout=10) as answer:
                if answer.status != 200:
                    sys.exit(f"{page} answered {answer.status}")
                path = os.path.join(out, (page.strip("/") or "index") + ".html")
                with open(path, "wb") as f:
                    f.write(answer.read())
                files.append(path)
        check = subprocess.run([node, checker] + files, timeout=120)
        if check.returncode != 0:
            sys.exit(check.returncode)
        screenshot(f"http://127.0.0.1:{port}/", os.path.join(out, "index.png"))
    finally:
        server.terminate()
        try:
            server.wait(timeout=5)
        except subprocess.TimeoutExpired:
            server.kill()
        shutil.rmtree(out, ignore_errors=True)


if __name__ == "__main__":
    main()
