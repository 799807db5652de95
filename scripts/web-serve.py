#!/usr/bin/env python3
"""Serves the built web page on 127.0.0.1 until Ctrl-C.

    web-serve.py FOLDER PORT

Says the address in one line; requests are not logged.  Only this machine
can reach it (the loopback address).
"""
import functools
import http.server
import sys


class Handler(http.server.SimpleHTTPRequestHandler):
    extensions_map = {**http.server.SimpleHTTPRequestHandler.extensions_map,
                      ".wasm": "application/wasm", ".js": "text/javascript"}

    def log_message(self, *args):
        pass


def main():
    folder, port = sys.argv[1], int(sys.argv[2])
    handler = functools.partial(Handler, directory=folder)
    try:
        server = http.server.ThreadingHTTPServer(("127.0.0.1", port), handler)
    except OSError as e:
        print(f"looplab: cannot serve on port {port}: {e.strerror}", file=sys.stderr)
        return 1
    print(f"looplab: the page is at http://127.0.0.1:{port}/ (Ctrl-C stops)", flush=True)
    try:
        server.serve_forever()
    except KeyboardInterrupt:
        pass
    return 0


if __name__ == "__main__":
    sys.exit(main())
