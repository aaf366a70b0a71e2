"""Runs a test's peer: a scenario of a peer file beside this one, named as file.function
(receiver_peers.cut_stream).

Arguments: the scenario, the port and its own argument, which it reads as sys.argv[1] and
sys.argv[2].
"""
import importlib
import os
import re
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
scenario = sys.argv.pop(1)
if not re.fullmatch(r"\w+\.\w+", scenario):
    sys.exit(f"not a scenario: {scenario!r}")
module, function = scenario.split(".")
getattr(importlib.import_module(module), function)()
