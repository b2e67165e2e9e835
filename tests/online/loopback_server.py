#!/usr/bin/python3
"""A loopback HTTP server with canned replies, for the tests of the HTTP layer and of the routers
that use it. It listens on 127.0.0.1 at a free port, prints the port on the first line of its
standard output, and exits by itself after --lifetime seconds if the test has not stopped it.

Paths (a query after any of them is ignored):
  /echo                 the method, the request headers ("name: value", names in lower case)
                        and a blank line, then the request body; two "X-Twice" headers
  /status/N             status N with the body "status N"
  /big/N                N bytes, byte i being (i * 7 + i // 256) % 256, in pieces
  /gzip                 "hello gzip" gzip-compressed, with "Content-Encoding: gzip"
  /stall                reads the request and answers nothing until the server stops
  /stall-body           promises 100000 bytes, sends 10, then answers nothing
  /trickle              promises a terabyte and sends a byte every tenth of a second until the
                        server stops: a transfer that never ends, nor stalls for a read time-out
  /close-early          promises 1000 bytes, sends 10 and closes the connection
  /redirect             302 to /echo
  /file/NAME            the bytes of the file NAME in --files, "application/json"
  /tiles/SET/Z/X/Y.mvt  the vector tile SET/Z-X-Y.mvt in --files, or SET/Z-X-Y.mvt.gz as it is with
                        "Content-Encoding: gzip"; an empty tile (no bytes) when there is neither
  /gzip-tiles/...       the same tile gzip-compressed, with "Content-Encoding: gzip"
  /zlib-tiles/...       the same tile zlib-compressed, still with "Content-Encoding: gzip"
  /last                 the path and query of the last request to /file/, /trickle or a tile
  anything else         404
"""
import argparse
import gzip
import http.server
import os
import sys
import threading
import time
import zlib

stop = threading.Event()
PATTERN = bytes((i * 7 + i // 256) % 256 for i in range(65536))
last = {"path": ""}


class Handler(http.server.BaseHTTPRequestHandler):
    files = "."

    def log_message(self, *args):
        pass

    def reply(self, status, body, headers=()):
        self.send_response(status)
        self.send_header("Content-Length", str(len(body)))
        for name, value in headers:
            self.send_header(name, value)
        self.end_headers()
        self.wfile.write(body)

    def promise(self, length):
        """Promises a body of length bytes and sends the first ten."""
        self.send_response(200)
        self.send_header("Content-Length", str(length))
        self.end_headers()
        self.wfile.write(b"0123456789")
        self.wfile.flush()

    def request_body(self):
        length = int(self.headers.get("Content-Length") or 0)
        return self.rfile.read(length) if length else b""

    def handle_any(self):
        try:
            self.answer()
        except (BrokenPipeError, ConnectionResetError):
            # The client went away, as the tests of dropped transfers make it.
            self.close_connection = True

    def answer(self):
        # The query is ignored, except by /last.
        path = self.path.split("?")[0]
        body = self.request_body()
        if path == "/echo":
            text = self.command + "\n"
            for name, value in self.headers.items():
                text += name.lower() + ": " + value + "\n"
            self.reply(200, text.encode() + b"\n" + body,
                       [("Content-Type", "text/plain"), ("X-Twice", "first"), ("X-Twice", "second")])
        elif path.startswith("/status/"):
            code = int(path[len("/status/"):])
            self.reply(code, ("status %d" % code).encode(), [("Content-Type", "text/plain; charset=utf-8")])
        elif path.startswith("/big/"):
            n = int(path[len("/big/"):])
            self.send_response(200)
            self.send_header("Content-Length", str(n))
            self.end_headers()
            # The pattern repeats every 65536 bytes.
            for start in range(0, n, 65536):
                self.wfile.write(PATTERN[:min(65536, n - start)])
        elif path == "/gzip":
            self.reply(200, gzip.compress(b"hello gzip"), [("Content-Encoding", "gzip")])
        elif path == "/stall":
            stop.wait()
        elif path == "/stall-body":
            self.promise(100000)
            stop.wait()
        elif path == "/trickle":
            last["path"] = self.path
            self.send_response(200)
            self.send_header("Content-Length", str(1 << 40))
            self.end_headers()
            while not stop.is_set():
                self.wfile.write(b"0")
                self.wfile.flush()
                stop.wait(0.1)
        elif path == "/close-early":
            self.promise(1000)
            self.close_connection = True
        elif path == "/redirect":
            self.reply(302, b"", [("Location", "/echo")])
        elif path.startswith("/file/"):
            last["path"] = self.path
            name = os.path.basename(path[len("/file/"):])
            try:
                with open(os.path.join(self.files, name), "rb") as f:
                    data = f.read()
            except OSError:
                self.reply(404, b"no such file")
                return
            self.reply(200, data, [("Content-Type", "application/json")])
        elif path.split("/")[1] in ("tiles", "gzip-tiles", "zlib-tiles") and path.endswith(".mvt"):
            last["path"] = self.path
            self.tile(path)
        elif path == "/last":
            self.reply(200, last["path"].encode())
        else:
            self.reply(404, b"not found", [("Content-Type", "text/plain")])

    def tile(self, path):
        parts = path.split("/")
        kind = parts[1]
        name = "-".join(os.path.basename(p) for p in parts[-3:])
        where = os.path.join(self.files, os.path.basename(parts[-4]), name)
        encoding = []
        if os.path.exists(where):
            with open(where, "rb") as f:
                data = f.read()
        elif os.path.exists(where + ".gz"):
            with open(where + ".gz", "rb") as f:
                data = f.read()
            encoding = [("Content-Encoding", "gzip")]
        else:
            data = b""
        if kind == "gzip-tiles" and not encoding:
            data = gzip.compress(data)
            encoding = [("Content-Encoding", "gzip")]
        elif kind == "zlib-tiles" and not encoding:
            data = zlib.compress(data)
            encoding = [("Content-Encoding", "gzip")]
        self.reply(200, data, [("Content-Type", "application/vnd.mapbox-vector-tile")] + encoding)

    do_GET = do_POST = do_PUT = do_DELETE = do_HEAD = handle_any


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--lifetime", type=float, default=60)
    parser.add_argument("--files", default=".")
    args = parser.parse_args()
    Handler.files = args.files
    # Room for the connections of tests that send many requests at once.
    http.server.ThreadingHTTPServer.request_queue_size = 128
    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
    server.daemon_threads = True
    print(server.server_address[1], flush=True)
    threading.Thread(target=server.serve_forever, daemon=True).start()
    deadline = time.monotonic() + args.lifetime
    try:
        while time.monotonic() < deadline and not stop.is_set():
            time.sleep(0.1)
    except KeyboardInterrupt:
        pass
    stop.set()
    server.shutdown()
    sys.exit(0)


if __name__ == "__main__":
    main()
