#!/usr/bin/env python3
"""A small HTTP backend for the online tests, reached through nginx.

It does what a static server cannot: counts requests, refuses some, cuts a
transfer short and records what arrived. It listens on a free loopback port,
prints "port N" once ready, and appends each record as one JSON line to
<records>/<kind>.jsonl. It ends when its standard input closes.
"""
import json
import os
import re
import sys
import threading
from email.utils import formatdate
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer

RECORDS = sys.argv[1]
WWW = sys.argv[2]
lock = threading.Lock()
counts = {}
active = {"event": 0}


def record(kind, entry):
    with lock:
        with open(os.path.join(RECORDS, kind + ".jsonl"), "a") as out:
            out.write(json.dumps(entry) + "\n")


class Handler(BaseHTTPRequestHandler):
    def log_message(self, *args):
        pass

    def body(self):
        return self.rfile.read(int(self.headers.get("Content-Length", "0")))

    def answer(self, status, text=b"", extra=()):
        self.send_response(status)
        self.send_header("Content-Length", str(len(text)))
        for name, value in extra:
            self.send_header(name, value)
        self.end_headers()
        self.wfile.write(text)

    def do_POST(self):
        if self.path == "/event":
            with lock:
                active["event"] += 1
                overlapping = active["event"] > 1
            entry = json.loads(self.body())
            entry["overlapping"] = overlapping
            record("event", entry)
            with lock:
                active["event"] -= 1
            self.answer(200, b"ok")
        elif self.path.startswith("/feedback/refuse"):
            refusals = int(self.path[len("/feedback/refuse"):])
            with lock:
                counts[self.path] = counts.get(self.path, 0) + 1
                attempt = counts[self.path]
            entry = json.loads(self.body())
            entry["attempt"] = attempt
            record("feedback", entry)
            self.answer(503 if attempt <= refusals else 200)
        elif self.path == "/upload":
            data = self.body()
            name = re.search(rb'filename="([^"]*)"', data)
            with lock:
                counts["upload"] = counts.get("upload", 0) + 1
                number = counts["upload"]
            record("upload", {"name": name.group(1).decode() if name else None,
                              "type": self.headers.get("Content-Type", ""), "size": len(data)})
            self.answer(200, b"UP-%d\n" % number)
        else:
            self.answer(404)

    def serve_cut(self, head):
        """The file, announced whole; a GET without a range gets only its
        first half before the connection closes."""
        path = os.path.join(WWW, os.path.basename(self.path))
        with open(path, "rb") as source:
            content = source.read()
        stamp = formatdate(os.path.getmtime(path), usegmt=True)
        wanted = self.headers.get("Range")
        if not head:
            record("cut", {"range": wanted})
        start = int(re.match(r"bytes=(\d+)-", wanted).group(1)) if wanted else 0
        self.send_response(206 if start else 200)
        self.send_header("Content-Length", str(len(content) - start))
        self.send_header("Last-Modified", stamp)
        self.send_header("Accept-Ranges", "bytes")
        if start:
            self.send_header("Content-Range", "bytes %d-%d/%d" % (start, len(content) - 1, len(content)))
        self.end_headers()
        if head:
            return
        if start:
            self.wfile.write(content[start:])
        else:
            self.wfile.write(content[: len(content) // 2])
            self.wfile.flush()
            self.close_connection = True

    def serve_without_size(self, head):
        self.send_response(200)
        self.send_header("Content-Type", "text/plain")
        self.end_headers()
        if not head:
            self.wfile.write(b"a body whose size nobody announced\n")
        self.close_connection = True

    def route(self, head):
        if self.path.startswith("/cut/"):
            self.serve_cut(head)
        elif self.path == "/nosize":
            self.serve_without_size(head)
        else:
            self.answer(404)

    def do_GET(self):
        self.route(False)

    def do_HEAD(self):
        self.route(True)


server = ThreadingHTTPServer(("127.0.0.1", 0), Handler)
server.daemon_threads = True
threading.Thread(target=server.serve_forever, daemon=True).start()
print("port %d" % server.server_address[1], flush=True)
sys.stdin.read()
server.shutdown()
