"""Runs a test's short peer script with the names of peer.py in scope.

Arguments: the script, the port and the script's own argument, which it reads as sys.argv[1]
and sys.argv[2].
"""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
script = sys.argv.pop(1)
scope = {"__name__": "__main__"}
exec("from peer import *", scope)
exec(compile(script, "<peer script>", "exec"), scope)
