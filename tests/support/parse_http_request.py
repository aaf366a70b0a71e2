"""Reads an HTTP request with Python's own server parser.

Argument: the request's bytes. Prints its command, path, number of headers, Content-Length and
the body that follows the head.
"""
import http.server
import io
import sys

request = http.server.BaseHTTPRequestHandler.__new__(http.server.BaseHTTPRequestHandler)
request.rfile = io.BytesIO(sys.argv[1].encode())
request.raw_requestline = request.rfile.readline()
request.parse_request()
print(request.command, request.path, len(request.headers), request.headers['Content-Length'],
      request.rfile.read())
