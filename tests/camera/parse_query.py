"""Splits a URL's query with Python's own parser, so the camera's encoding is judged apart.

Argument: the query, after the "?". Prints one line per pair: the name, a tab, and the value's
UTF-8 bytes in hex, so that any byte survives the trip back.
"""
import sys
import urllib.parse

for name, value in urllib.parse.parse_qsl(sys.argv[1], keep_blank_values=True):
    print(name + "\t" + value.encode().hex())
