#!/usr/bin/env python3
"""Counts the requests cangtou-poemd drops when it is stopped under load.

Keep-alive clients loop on the program's request; after SECONDS the service
gets SIGTERM. A request counts as dropped when it was written in full before
the signal and the connection closed or reset without its answer. Repeats
for SIGNALS fresh services, on loopback, each bounded by time-outs.

usage: drain.py POEMD INDEX PORT [SIGNALS=20] [CLIENTS=32] [SECONDS=2]
"""
import signal
import socket
import subprocess
import sys
import threading
import time

REQUEST = (b"GET /fasong.php?w=%u5F20%u4E09%20&num=7&type=1&yayuntype=3 HTTP/1.1\r\n"
           b"Host: 127.0.0.1\r\nAccept: */*\r\nConnection: Keep-Alive\r\n\r\n")


def read_response(sock, pending):
    """One response off sock; (closes, rest) or None when the connection ends first."""
    while b"\r\n\r\n" not in pending:
        chunk = sock.recv(65536)
        if not chunk:
            return None
        pending += chunk
    head, _, rest = pending.partition(b"\r\n\r\n")
    headers = head.decode("latin-1").lower().split("\r\n")
    length = next((int(h.split(":", 1)[1]) for h in headers if h.startswith("content-length:")), 0)
    while len(rest) < length:
        chunk = sock.recv(65536)
        if not chunk:
            return None
        rest += chunk
    return "connection: close" in headers, rest[length:]


def client(port, stop_at, lost, answered):
    sock = None
    pending = b""
    while time.monotonic() < stop_at:
        if sock is None:
            try:
                sock = socket.create_connection(("127.0.0.1", port), timeout=10)
            except OSError:
                return  # the service has stopped listening
            pending = b""
        try:
            sock.sendall(REQUEST)
        except OSError:
            sock.close()
            sock = None
            continue
        sent = time.monotonic()
        try:
            got = read_response(sock, pending)
        except OSError:
            got = None
        if got is None:
            lost.append(sent)
            sock.close()
            sock = None
            continue
        answered[0] += 1
        closes, pending = got
        if closes:
            sock.close()
            sock = None


def ready(port, deadline):
    while time.monotonic() < deadline:
        try:
            with socket.create_connection(("127.0.0.1", port), timeout=1) as s:
                s.sendall(REQUEST.replace(b"Keep-Alive", b"close"))
                if s.recv(12).startswith(b"HTTP/1.1 200"):
                    return True
        except OSError:
            time.sleep(0.01)
    return False


def main():
    poemd, index, port = sys.argv[1], sys.argv[2], int(sys.argv[3])
    signals = int(sys.argv[4]) if len(sys.argv) > 4 else 20
    clients = int(sys.argv[5]) if len(sys.argv) > 5 else 32
    seconds = float(sys.argv[6]) if len(sys.argv) > 6 else 2.0
    per_signal, codes = [], []
    for _ in range(signals):
        proc = subprocess.Popen([poemd, "--index", index, "--port", str(port)],
                                stderr=subprocess.DEVNULL)
        try:
            if not ready(port, time.monotonic() + 30):
                sys.exit("cangtou-poemd did not answer within 30 s")
            lost, answered = [], [0]
            stop_at = time.monotonic() + seconds + 30
            threads = [threading.Thread(target=client, args=(port, stop_at, lost, answered))
                       for _ in range(clients)]
            for t in threads:
                t.start()
            time.sleep(seconds)
            signalled = time.monotonic()
            proc.send_signal(signal.SIGTERM)
            codes.append(proc.wait(timeout=30))
            for t in threads:
                t.join()
            per_signal.append(sum(1 for sent in lost if sent < signalled))
        finally:
            if proc.poll() is None:
                proc.kill()
                proc.wait()
    print(f"dropped per SIGTERM ({clients} keep-alive clients, {seconds:g} s of load, "
          f"{signals} signals): {per_signal}; total {sum(per_signal)}; "
          f"exit codes {sorted(set(codes))}")


if __name__ == "__main__":
    main()
