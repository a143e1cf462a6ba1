#!/usr/bin/env python3
"""Holds COUNT idle connections open to HOST:PORT for SECONDS seconds.

Idle means connected and silent, as a browser's spare connection or a stalled
client is. The server may close them (its read deadline); each one closed is
opened again at once, so COUNT stay open the whole time. Prints how many were
open at the end and how many the server closed on the way.
"""
import argparse
import asyncio
import resource


async def hold(host, port, until, stats):
    loop = asyncio.get_running_loop()
    while loop.time() < until:
        try:
            reader, writer = await asyncio.open_connection(host, port)
        except OSError:
            stats["failed"] += 1
            await asyncio.sleep(0.05)
            continue
        stats["open"] += 1
        try:
            left = until - loop.time()
            if left > 0:
                data = await asyncio.wait_for(reader.read(1), timeout=left)
                if data == b"":
                    stats["closed_by_server"] += 1
        except asyncio.TimeoutError:
            pass
        except OSError:
            stats["closed_by_server"] += 1
        finally:
            stats["open"] -= 1
            writer.close()


async def main():
    p = argparse.ArgumentParser(description=__doc__)
    p.add_argument("--host", default="127.0.0.1")
    p.add_argument("--port", type=int, required=True)
    p.add_argument("--count", type=int, default=1000)
    p.add_argument("--seconds", type=float, default=15)
    a = p.parse_args()
    soft, hard = resource.getrlimit(resource.RLIMIT_NOFILE)
    resource.setrlimit(resource.RLIMIT_NOFILE, (min(hard, max(soft, a.count + 256)), hard))
    stats = {"open": 0, "closed_by_server": 0, "failed": 0}
    loop = asyncio.get_running_loop()
    until = loop.time() + a.seconds
    tasks = [asyncio.create_task(hold(a.host, a.port, until, stats)) for _ in range(a.count)]

    async def report():
        await asyncio.sleep(min(2.0, a.seconds / 2))
        print(f"idle connections open: {stats['open']}", flush=True)

    await asyncio.gather(report(), *tasks)
    print(f"idle: {a.count} held for {a.seconds:.0f} s; closed by the server and reopened: "
          f"{stats['closed_by_server']}; failed connects: {stats['failed']}", flush=True)


asyncio.run(main())
