#!/usr/bin/env python3
"""A stand-in poem service for scripts/screenshot: answers every request with
one fixed acrostic poem page in GBK. Prints the port it listens on."""
import http.server
import sys

POEM = ("<font color=red>林</font>间鸟语伴晨曦，<br/>"
        "<font color=red>清</font>泉石上映朝衣。<br/>"
        "<font color=red>远</font>山如黛云深处，<br/>"
        "诗意人生万事宜。")
PAGE = ("<html><head><meta charset='gbk'></head><body><ul><li>"
        "<div class='commetcontentNew'>" + POEM + "</div></li></ul></body></html>").encode("gbk")


class Handler(http.server.BaseHTTPRequestHandler):
    def do_GET(self):
        self.send_response(200)
        self.send_header("Content-Type", "text/html; charset=gbk")
        self.send_header("Content-Length", str(len(PAGE)))
        self.end_headers()
        self.wfile.write(PAGE)

    def log_message(self, *args):
        pass


server = http.server.HTTPServer(("127.0.0.1", 0), Handler)
print(server.server_address[1], flush=True)
server.serve_forever()
