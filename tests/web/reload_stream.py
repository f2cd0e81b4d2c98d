#!/usr/bin/env python3
"""Development reload over a socket: `wendril serve` on a copy of tests/web/reload; an event
stream opened on /_wendril/reload names the revision the page was served with at once, and a
new one after a page file changes (one for a burst of saves); the page then carries it too.

Usage: reload_stream.py WENDRIL SITE
"""
import os
import re
import shutil
import socket
import sys
import tempfile
import time

from local_server import WAIT, get, serve, stop

ENV = {"PATH": "/usr/local/bin:/usr/bin:/bin", "LANG": "C.UTF-8", "NO_COLOR": "1",
       "WENDRIL_LIVE_RELOAD": "1"}


class Stream:
    """One open event stream, read frame by frame."""

    def __init__(self, port):
        self.sock = socket.create_connection(("127.0.0.1", port), timeout=WAIT)
        self.sock.sendall(b"GET /_wendril/reload HTTP/1.1\r\nHost: x\r\n\r\n")
        self.data = b""
        while b"\r\n\r\n" not in self.data:
            self.data += self.sock.recv(4096)
        head, _, self.data = self.data.partition(b"\r\n\r\n")
        self.head = head.decode("latin-1")

    def frame(self):
        # The body is chunked: a chunk is its size in hex, a line end, the bytes, a line end.
        while True:
            match = re.match(rb"([0-9a-f]+)\r\n", self.data)
            if match:
                size = int(match.group(1), 16)
                start = match.end()
                if len(self.data) >= start + size + 2:
                    chunk = self.data[start:start + size]
                    self.data = self.data[start + size + 2:]
                    return chunk.decode()
            more = self.sock.recv(4096)
            if not more:
                raise RuntimeError("the stream ended")
            self.data += more


def main():
    wendril, site = sys.argv[1], sys.argv[2]
    work = tempfile.mkdtemp(prefix="wendril-reload-")
    root = os.path.join(work, "site")
    shutil.copytree(site, root)
    server, port = serve(wendril, root, ENV)
    problems = []
    try:
        page = get(port, "/")[2]
        served = re.search(r'data-revision="([0-9a-f]{32})-0"', page)
        if not served:
            sys.exit("the page has no revision tag:\n" + page)
        identity = served.group(1)
        stream = Stream(port)
        for want in ("HTTP/1.1 200", "Content-Type: text/event-stream", "Cache-Control: no-store",
                     "X-Accel-Buffering: no", "Transfer-Encoding: chunked"):
            if want not in stream.head:
                problems.append(f"the stream's head lacks {want!r}:\n{stream.head}")
        first = stream.frame()
        if first != f"data: {identity}-0\n\n":
            problems.append(f"first frame {first!r}, not the page's revision")
        # A burst of saves, as an editor makes them: one revision.
        for i in range(5):
            with open(os.path.join(root, "index.html"), "a") as f:
                f.write(f"<!-- save {i} -->\n")
        second = stream.frame()
        if second != f"data: {identity}-1\n\n":
            problems.append(f"after the change the frame is {second!r}, not revision 1")
        time.sleep(0.5)
        page = get(port, "/")[2]
        if f'data-revision="{identity}-1"' not in page:
            problems.append("the page served after the change doesn't carry revision 1:\n" + page)
        # A second stream starts at the current revision.
        if (third := Stream(port).frame()) != f"data: {identity}-1\n\n":
            problems.append(f"a new stream's first frame is {third!r}")
    finally:
        if not stop(server):
            problems.append("the server did not stop within 10 s while a stream was open")
        shutil.rmtree(work, ignore_errors=True)
    if problems:
        sys.exit("\n".join(problems))


if __name__ == "__main__":
    main()
