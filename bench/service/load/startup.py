#!/usr/bin/env python3
"""Starts cangtou-poemd and measures the time until it first answers the
program's request, then its resident memory (VmRSS) at that moment.

usage: startup.py POEMD INDEX PORT [RUNS]
"""
import socket
import subprocess
import sys
import time

REQUEST = (b"GET /fasong.php?w=%u5F20%u4E09%20&num=7&type=1&yayuntype=3 HTTP/1.1\r\n"
           b"Host: 127.0.0.1\r\nConnection: close\r\n\r\n")


def first_answer(port, deadline):
    while time.monotonic() < deadline:
        try:
            with socket.create_connection(("127.0.0.1", port), timeout=1) as s:
                s.sendall(REQUEST)
                data = b""
                while chunk := s.recv(65536):
                    data += chunk
                if data.startswith(b"HTTP/1.1 200"):
                    return True
        except OSError:
            time.sleep(0.001)
    return False


def rss_kib(pid):
    with open(f"/proc/{pid}/status") as f:
        for line in f:
            if line.startswith("VmRSS:"):
                return int(line.split()[1])
    return -1


def main():
    poemd, index, port = sys.argv[1], sys.argv[2], int(sys.argv[3])
    runs = int(sys.argv[4]) if len(sys.argv) > 4 else 5
    times, rss = [], []
    for _ in range(runs):
        t0 = time.monotonic()
        proc = subprocess.Popen([poemd, "--index", index, "--port", str(port)],
                                stderr=subprocess.DEVNULL)
        try:
            if not first_answer(port, t0 + 10):
                sys.exit("cangtou-poemd did not answer within 10 s")
            times.append((time.monotonic() - t0) * 1000)
            rss.append(rss_kib(proc.pid))
        finally:
            proc.terminate()
            proc.wait()
    times.sort()
    print(f"start to first answer: median {times[len(times) // 2]:.1f} ms "
          f"(min {times[0]:.1f}, max {times[-1]:.1f}, {runs} runs)")
    print(f"resident after the first answer: {max(rss) / 1024:.1f} MiB (largest of {runs})")


main()
