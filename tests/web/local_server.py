"""The real `wendril serve` on a free loopback port, for the socket tests beside this file."""
import os
import signal
import socket
import subprocess
import sys
import time

WAIT = 20


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def get(port, path):
    """One GET over its own connection: (status, headers with lower-case names, body)."""
    with socket.create_connection(("127.0.0.1", port), timeout=WAIT) as sock:
        sock.sendall(f"GET {path} HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n".encode())
        data = b""
        while chunk := sock.recv(65536):
            data += chunk
    head, _, body = data.partition(b"\r\n\r\n")
    lines = head.decode("latin-1").split("\r\n")
    headers = {k.strip().lower(): v.strip() for k, _, v in (l.partition(":") for l in lines[1:])}
    return int(lines[0].split()[1]), headers, body.decode("utf-8", "replace")


def serve(wendril, root, env):
    """Serves `root` and returns (process, port) once "/" answers; exits when it doesn't start."""
    port = free_port()
    server = subprocess.Popen([wendril, "serve", root, "--port", str(port), "--host",
                               "127.0.0.1"], cwd=root, env=env, stdout=subprocess.DEVNULL,
                              stderr=subprocess.STDOUT, start_new_session=True)
    deadline = time.time() + WAIT
    while True:
        try:
            get(port, "/")
            return server, port
        except OSError:
            if time.time() > deadline or server.poll() is not None:
                stop(server)
                sys.exit("the server did not start")
            time.sleep(0.1)


def stop(server):
    """SIGTERM, then SIGKILL after 10 s; whether it stopped in time."""
    os.killpg(server.pid, signal.SIGTERM)
    try:
        server.wait(10)
        return True
    except subprocess.TimeoutExpired:
        os.killpg(server.pid, signal.SIGKILL)
        server.wait()
        return False
