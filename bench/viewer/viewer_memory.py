#!/usr/bin/python3
"""Peak memory of one PDF shown on screen, summed over every process that
shows it, sampled every 20 ms until it has been shown for SETTLE seconds.
Run on a private display (tests/support/gui-session --window-manager).

  viewer_memory.py app BIN_DIR PDF   the application, driven by WebKitWebDriver
                                     (the driver itself not counted)
  viewer_memory.py peer PDF          the same file in a plain WebKitGTK view
  viewer_memory.py show PDF          (the peer's own process)

Prints one JSON line: {"peak_rss_mib", "peak_pss_mib", "shown_s",
"peak_pss_mib_by_process"} (the last: each process's own peak, for finding
where the memory is)."""
import json
import os
import socket
import subprocess
import sys
import tempfile
import threading
import time
import urllib.request

SETTLE = 6.0
NOT_COUNTED = {"WebKitWebDriver"}


def children_of():
    tree = {}
    for name in os.listdir("/proc"):
        if not name.isdigit():
            continue
        try:
            with open(f"/proc/{name}/stat") as stat:
                fields = stat.read().rsplit(")", 1)[1].split()
        except OSError:
            continue
        tree.setdefault(int(fields[1]), []).append(int(name))
    return tree


def tree_of(root):
    tree, found, todo = children_of(), [], [root]
    while todo:
        pid = todo.pop()
        found.append(pid)
        todo.extend(tree.get(pid, []))
    return found


def command_of(pid):
    try:
        with open(f"/proc/{pid}/comm") as comm:
            return comm.read().strip()
    except OSError:
        return ""


def memory_kib(pid):
    if command_of(pid) in NOT_COUNTED:
        return 0, 0
    try:
        rss = pss = 0
        with open(f"/proc/{pid}/smaps_rollup") as rollup:
            for line in rollup:
                if line.startswith("Rss:"):
                    rss = int(line.split()[1])
                elif line.startswith("Pss:"):
                    pss = int(line.split()[1])
        return rss, pss
    except OSError:
        return 0, 0


class Sampler(threading.Thread):
    def __init__(self, root):
        super().__init__(daemon=True)
        self.root, self.peak_rss, self.peak_pss, self.running = root, 0, 0, True
        self.peak_pss_by_process = {}

    def run(self):
        while self.running:
            sizes = {pid: memory_kib(pid) for pid in tree_of(self.root)}
            self.peak_rss = max(self.peak_rss, sum(rss for rss, _ in sizes.values()))
            self.peak_pss = max(self.peak_pss, sum(pss for _, pss in sizes.values()))
            for pid, (_, pss) in sizes.items():
                name = f"{command_of(pid)}[{pid}]"
                self.peak_pss_by_process[name] = max(self.peak_pss_by_process.get(name, 0), pss)
            time.sleep(0.02)


def report(sampler, started, shown):
    time.sleep(SETTLE)
    sampler.running = False
    sampler.join()
    print(json.dumps({"peak_rss_mib": round(sampler.peak_rss / 1024, 1),
                      "peak_pss_mib": round(sampler.peak_pss / 1024, 1),
                      "shown_s": round(shown - started, 2),
                      "peak_pss_mib_by_process": {name: round(kib / 1024, 1)
                                                  for name, kib in sampler.peak_pss_by_process.items() if kib}}))


def webdriver(url, path, body=None):
    request = urllib.request.Request(url + path, data=json.dumps(body).encode() if body is not None else None,
                                     method="POST" if body is not None else "GET",
                                     headers={"Content-Type": "application/json"})
    with urllib.request.urlopen(request, timeout=120) as answer:
        return json.load(answer)["value"]


def run_script(url, session, script):
    return webdriver(url, f"/session/{session}/execute/sync", {"script": script, "args": []})


ANSWER_START_DIALOG = """
  const answer = [...document.querySelectorAll(".dialog button")].find((b) =>
      ["Şimdilik Kapalı Kalsın", "Kapat"].includes(b.textContent.trim()));
  if (answer) answer.click();
  return !!answer;"""
OPEN_FROM_MENU = """
  const title = [...document.querySelectorAll(".menubar__title")].find((b) => b.textContent.trim() === "Dosya");
  title.click();
  const item = [...document.querySelectorAll("[role=menuitem]")].find((b) => b.textContent.trim() === "Aç…");
  item.click();"""
FIRST_PAGE_SHOWN = "return !!document.querySelector(\"canvas[aria-label='Sayfa 1']\");"


def wait_for(check, within, what):
    deadline = time.monotonic() + within
    while not check():
        if time.monotonic() > deadline:
            sys.exit(f"viewer_memory: {what} did not happen within {within} s")
        time.sleep(0.05)


def measure_app(bin_dir, pdf):
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        port = s.getsockname()[1]
    answers = tempfile.NamedTemporaryFile("w", suffix=".answers", delete=False)
    answers.write(pdf + "\n")
    answers.close()
    env = dict(os.environ, KALVEX_DIALOG_ANSWERS=answers.name)
    driver = subprocess.Popen(["/usr/bin/WebKitWebDriver", "--host=127.0.0.1", f"--port={port}"],
                              env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    url = f"http://127.0.0.1:{port}"
    try:
        wait_for(lambda: socket.socket().connect_ex(("127.0.0.1", port)) == 0, 20, "the driver's start")
        session = webdriver(url, "/session", {"capabilities": {"alwaysMatch": {"webkitgtk:browserOptions": {
            "binary": os.path.join(bin_dir, "kalvex-vivu-vevar"), "args": ["--automation"]}}}})["sessionId"]
        quiet_since = time.monotonic()
        while time.monotonic() - quiet_since < 2:
            if run_script(url, session, ANSWER_START_DIALOG):
                quiet_since = time.monotonic()
            time.sleep(0.2)
        sampler = Sampler(driver.pid)
        sampler.start()
        started = time.monotonic()
        run_script(url, session, OPEN_FROM_MENU)
        wait_for(lambda: run_script(url, session, FIRST_PAGE_SHOWN), 120, "the first page's drawing")
        report(sampler, started, time.monotonic())
    finally:
        driver.terminate()
        driver.wait()
        os.unlink(answers.name)


def measure_peer(pdf):
    viewer = subprocess.Popen([sys.executable, __file__, "show", pdf], stdout=subprocess.PIPE, text=True)
    sampler = Sampler(viewer.pid)
    sampler.start()
    started = time.monotonic()
    if viewer.stdout.readline().strip() != "loaded":
        sys.exit("viewer_memory: the plain view did not load the file")
    report(sampler, started, time.monotonic())
    viewer.terminate()
    viewer.wait()


def show(pdf):
    import gi
    gi.require_version("Gtk", "3.0")
    gi.require_version("WebKit2", "4.1")
    from gi.repository import Gtk, WebKit2

    window = Gtk.Window(default_width=1600, default_height=1000)
    view = WebKit2.WebView()
    window.add(view)

    def finished(_view, event):
        if event == WebKit2.LoadEvent.FINISHED:
            print("loaded", flush=True)

    view.connect("load-changed", finished)
    window.connect("destroy", Gtk.main_quit)
    view.load_uri("file://" + os.path.abspath(pdf))
    window.show_all()
    Gtk.main()


if __name__ == "__main__":
    mode = sys.argv[1]
    if mode == "app":
        measure_app(sys.argv[2], os.path.abspath(sys.argv[3]))
    elif mode == "peer":
        measure_peer(sys.argv[2])
    else:
        show(sys.argv[2])
