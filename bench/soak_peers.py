"""The soak's hostile peers, each a function named on the command line:
soak_peers.py <function> <port>.

media_server_client names new GUIDs to the media server until it is killed; the others play one
attack against a receiver that listens on the port, with the streaming tests' peer.
"""
import os
import socket
import struct
import sys
import time
import uuid

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "streaming"))
from peer import *  # noqa: E402,F401,F403


def media_server_client():
    """Polls on one connection, clearing polls, commands and joins of new groups with too much user
    data, each naming new GUIDs; and connections that stay silent."""
    server = port()

    def link():
        return socket.create_connection(("127.0.0.1", server), timeout=5)

    def command(name, sender, **params):
        record = bytes([1, len(name)]) + name.encode() + bytes([len(params)])
        for key, value in params.items():
            record += bytes([len(key)]) + key.encode() + struct.pack("<BI", 1, len(value)) + value.encode()
        return b"mdBD" + struct.pack("<H", 8 | 0x100) + sender + struct.pack("<HHq", 0, 0, len(record)) + record

    def braced(guid):
        text = guid.hex()
        return "{%s}" % "-".join((text[:8], text[8:12], text[12:16], text[16:20], text[20:])).upper()

    silent = []
    while True:
        try:
            with link() as one:
                one.sendall(b"".join(b"VDGET" + os.urandom(16) + bytes(4) for _ in range(2000)))
                while one.recv(65536):
                    pass
            for _ in range(50):
                with link() as clearing:
                    clearing.sendall(b"CLRUD" + os.urandom(16) + bytes(4))
                    clearing.recv(16)
            with link() as push:
                push.sendall(b"".join(command("ZVS_DEL_RECV_ALL", os.urandom(16)) for _ in range(2000)))
                for _ in range(5):
                    push.sendall(command("ZVS_GROUP_JOIN", os.urandom(16), GUIDGroup=braced(os.urandom(16)),
                                         USERDATA1="x" * 900000))
            silent = silent[-40:] + [link() for _ in range(10)]
        except OSError:
            pass
        time.sleep(0.2)


def frames_ever_further_back():
    link, image = connect(), png(1024, 1024, 77)
    for i in range(20):
        link.send(packet(VIDEO, full_frame(image, 10**8 - i * 10**6, 40, b"PN"), b"\6", sender=BOB))
        time.sleep(0.02)


def unfinished_frames_from_many_senders():
    link, part = connect(), b"JGB" + struct.pack("<I", 9000000) + bytes(100000)
    for i in range(80):
        link.send(packet(VIDEO, part, b"\0", sender=uuid.uuid4().bytes_le))


def changes_of_encoding():
    link = connect()
    for i in range(20):
        link.send(packet(VIDEO, full_frame(png(64, 64, i), 40 * i, 40, b"PN"), b"\6") if i % 2 else
                  packet(VIDEO, full_frame(jpeg(64, 64, i), 40 * i, 40, b"JG"), b"\0"))


def files_without_a_plain_name():
    connect().send(packet(FILE, b"up", file_info("..", 2)) + packet(FILE, b"nul", file_info("a\0b", 3)))


def sound_from_many_sources():
    link = connect()
    for i in range(300):
        link.send(packet(AUDIO, audio_block(bytes(800), 0, 50), audio_info(8000, 1), sender=uuid.uuid4().bytes_le))


if __name__ == "__main__":
    scenario = sys.argv.pop(1)
    scenarios = {run.__name__: run for run in (
        media_server_client, frames_ever_further_back, unfinished_frames_from_many_senders,
        changes_of_encoding, files_without_a_plain_name, sound_from_many_sources)}
    if scenario not in scenarios:
        sys.exit(f"not a scenario: {scenario!r}")
    scenarios[scenario]()
