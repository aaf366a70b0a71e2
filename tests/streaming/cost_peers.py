"""Peers that try to make a receiver or the media server hold memory, slots or descriptors for what
little they send, run by run_peer.py. Each holds its connections until the file named by
sys.argv[2] exists, then goes."""
import os
import select

from peer import *  # noqa: F401,F403


def hold_until_told(links):
    end = time.time() + 120
    while not os.path.exists(sys.argv[2]) and time.time() < end:
        time.sleep(0.05)
    for link in links:
        link.socket.close()
    say("gone")


def closed(links):
    """How many of them the other side has closed."""
    count = 0
    for link in links:
        if select.select([link.socket], [], [], 0)[0]:
            try:
                count += link.socket.recv(1 << 16, socket.MSG_DONTWAIT) == b""
            except BlockingIOError:
                pass
            except OSError:
                count += 1
    return count


def bombs():
    """30 connections that each send a video packet of 9.8 KB that inflates to 9,999,999 bytes, then
    a command, then nothing; then 30 that each send 4 MB of a packet of 9,999,999 bytes."""
    bomb = (packet(VIDEO, bytes(9999999), b"\0", packing=WHOLE, sender=CAROL) +
            packet(COMMAND, command("Hello"), sender=CAROL))
    links = []
    for _ in range(30):
        links.append(connect())
        links[-1].send(bomb)
    partial = header(VIDEO, 9999999, b"\0", sender=CAROL) + bytes(4 << 20)
    partials = []
    for _ in range(30):
        partials.append(connect())
        try:
            partials[-1].send(partial)
        except OSError:
            pass
    time.sleep(1)
    say("held; refused", closed(partials), "bombs closed", closed(links))
    hold_until_told(links + partials)
