"""Serves one TCP client on 127.0.0.1: prints "ready", answers one read in capitals, and closes.

Argument: PORT.
"""
import socket
import sys

server = socket.create_server(('127.0.0.1', int(sys.argv[1])))
print('ready', flush=True)
client = server.accept()[0]
client.sendall(client.recv(100).upper())
client.close()
