"""Runs a test's peer with the names of peer.py in scope: a scenario of a peer file beside this
one, named as file.function (receiver_peers.cut_stream), or a short script of the test's own.

Arguments: the scenario or script, the port and its own argument, which it reads as sys.argv[1]
and sys.argv[2].
"""
import importlib
import os
import re
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
script = sys.argv.pop(1)
if re.fullmatch(r"\w+\.\w+", script):
    module, function = script.split(".")
    getattr(importlib.import_module(module), function)()
else:
    scope = {"__name__": "__main__"}
    exec("from peer import *", scope)
    exec(compile(script, "<peer script>", "exec"), scope)
