"""Peers that try to make a receiver, a pulling sender or the media server hold memory, slots or
descriptors for what little they send, run by run_peer.py. sys.argv[2] is a file name, then what the
scenario asks, all joined by ";". Each holds its connections until that file exists, then goes."""
import os
import resource
import select

from peer import *  # noqa: F401,F403

GO, *ASKED = sys.argv[2].split(";")


def hold_until_told(links):
    end = time.time() + 120
    while not os.path.exists(GO) and time.time() < end:
        time.sleep(0.05)
    for link in links:
        link.socket.close()
    say("gone")


def closed(links):
    """How many of them the other side has closed."""
    count = 0
    for link in links:
        poller = select.poll()
        poller.register(link.socket, select.POLLIN)
        if poller.poll(0):
            try:
                count += link.socket.recv(1 << 16, socket.MSG_DONTWAIT) == b""
            except BlockingIOError:
                pass
            except OSError:
                count += 1
    return count


def opened(count, first, make=connect):
    """Links that have each sent `first`, or tried to: some may have been refused."""
    links = []
    for _ in range(count):
        links.append(make())
        try:
            links[-1].send(first)
        except OSError:
            pass
    return links


def bombs():
    """30 connections that each send a video packet of 9.8 KB that inflates to 9,999,999 bytes, then
    a command, then nothing; then 30 that each send 4 MB of a packet of 9,999,999 bytes."""
    bomb = (packet(VIDEO, bytes(9999999), b"\0", packing=WHOLE, sender=CAROL) +
            packet(COMMAND, command("Hello"), sender=CAROL))
    links = opened(30, bomb)
    partials = opened(30, header(VIDEO, 9999999, b"\0", sender=CAROL) + bytes(4 << 20))
    time.sleep(1)
    say("held; refused", closed(partials))
    hold_until_told(links + partials)


def silent_slots():
    """Opens, from 127.0.0.2, three connections that send a byte of a first packet every 2 s, and
    ASKED[1] that each send one command packet, or one poll when ASKED[0] is "poll", and then
    nothing."""
    limit = resource.getrlimit(resource.RLIMIT_NOFILE)[1]
    resource.setrlimit(resource.RLIMIT_NOFILE, (limit, limit))
    first = (b"CDGET" + BOB + struct.pack("<i", 77) if ASKED[0] == "poll" else
             packet(COMMAND, command("Hi"), sender=CAROL))
    def attacker():
        return Link(socket.create_connection(("127.0.0.1", port()), source_address=("127.0.0.2", 0)))
    trickled = [attacker() for _ in range(3)]
    silent = opened(int(ASKED[1]), first, attacker)
    time.sleep(1)
    start = time.time()
    say("open; refused", closed(silent + trickled))
    for at in range(30):
        for link in trickled:
            try:
                link.send(first[at:at + 1])
            except OSError:
                pass
        if closed(silent + trickled) == len(silent) + len(trickled):
            break
        time.sleep(2)
    say("closed", closed(silent), "of", len(silent), "and", closed(trickled), "of", len(trickled),
        "within", round(time.time() - start), "s")
    hold_until_told(silent + trickled)


def descriptors():
    """Against a process that has no descriptor left, until a signal tells it that the process has
    some again: connects three times to the relay's port and to the receiver's, ASKED[0] and
    ASKED[1], and tells how many were closed at once. Then opens 300 silent connections to the
    receiver from 127.0.0.2 and polls the relay from 127.0.0.1."""
    import signal
    signal.pthread_sigmask(signal.SIG_BLOCK, [signal.SIGUSR1])
    limit = resource.getrlimit(resource.RLIMIT_NOFILE)[1]
    resource.setrlimit(resource.RLIMIT_NOFILE, (limit, limit))
    relay, receiver = (int(asked) for asked in ASKED)
    say("ready")
    signal.sigwait([signal.SIGUSR1])
    tried = {where: [Link(socket.create_connection(("127.0.0.1", where))) for _ in range(3)]
             for where in (relay, receiver)}
    end = time.time() + 5
    while time.time() < end and any(closed(links) < 3 for links in tried.values()):
        time.sleep(0.1)
    say("shed", closed(tried[relay]), closed(tried[receiver]))
    signal.sigwait([signal.SIGUSR1])
    flood = opened(300, b"", lambda: Link(socket.create_connection(
        ("127.0.0.1", receiver), source_address=("127.0.0.2", 0))))
    time.sleep(1)
    say("refused", closed(flood))
    probe = Link(socket.create_connection(("127.0.0.1", relay)))
    say("probe", "served" if answer_of(probe) else "refused")
    hold_until_told(flood + [probe] + tried[relay] + tried[receiver])


def answer_of(link):
    try:
        link.send(b"CDGET" + CAROL + struct.pack("<i", 77))
        return link.read(16)[:4] in (b"hmSN", b"hmSB")
    except OSError:
        return False


def group_members():
    """ASKED[0] joins of members that never poll, over 100 new groups, on one connection."""
    link = connect()
    count = int(ASKED[0])
    joins = [packet(COMMAND, command("ZVS_GROUP_JOIN", GUIDGroup="{%08X-0000-0000-0000-000000000000}" %
                                     (at % 100)), sender=uuid.uuid4().bytes_le)
             for at in range(count)]
    for at in range(0, count, 1000):
        link.send(b"".join(joins[at:at + 1000]))
    say("joined")
    hold_until_told([link])


def file_flood():
    """Polls Carol's files once and never again, then pushes her a file announced as 3 GB, as fast
    as the relay reads it, until it has sent ASKED[0] MB or the relay has taken nothing for 2 s."""
    carol = connect()
    carol.send(b"FDGET" + CAROL + struct.pack("<i", 77))
    assert carol.read(16)[:4] == b"hmSN"
    size = 3 << 30
    link = connect()
    link.socket.settimeout(2)
    link.send(header(FILE, size, file_info("big.bin", size), sender=ALICE, to=CAROL))
    sent, block = 0, bytes(1 << 20)
    try:
        while sent < int(ASKED[0]):
            link.send(block)
            sent += 1
    except OSError:
        pass
    say("pushed")
    hold_until_told([carol, link])


def huge_file():
    """A kilobyte at 50 GB into a file announced as 100 GB, then a whole file of a kilobyte."""
    link = connect()
    huge, data = 100 << 30, noise(1000)
    link.send(header(FILE, len(data), file_info("huge.bin", huge, huge // 2), sender=CAROL) + data)
    link.send(header(FILE, len(data), file_info("small.bin", len(data)), sender=CAROL) + data)
    say("sent")
    hold_until_told([link])
