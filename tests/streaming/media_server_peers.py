"""The clients of the media server's tests, one scenario a function, run by run_peer.py."""
import os
import resource

from peer import *  # noqa: F401,F403

# Helpers of the scenarios: a client that polls the server, and pushes on one connection so that
# the server reads its packets in order.


def answer(link, word, guid):
    """The records of one answer: (marker, GUIDTo, GUIDFrom, GUIDGroup, bytes)."""
    link.send(word + guid + struct.pack("<i", 77))
    marker, key, length = struct.unpack("<4siq", link.read(16))
    if marker == b"hmSN":
        assert length == 0
        return []
    assert marker == b"hmSB", marker
    body = link.read(length)
    assert link.read(16) == session_pack(b"hmSE", key, length)
    records = []
    while body:
        size, = struct.unpack("<q", body[4:12])
        records.append((body[:4], body[12:28], body[28:44], body[44:60], body[60:60 + size]))
        body = body[60 + size:]
    return records


def gather(link, word, guid, count, patience=5):
    got, end = [], time.time() + patience
    while len(got) < count and time.time() < end:
        got += answer(link, word, guid)
        time.sleep(0.02)
    return got


class Reader:
    def __init__(self, data):
        self.data = data
    def read(self, count):
        taken, self.data = self.data[:count], self.data[count:]
        return taken


def commands(records):
    lines = []
    for record in records:
        lines += list(read_commands(read_packet(Reader(record[4])).payload))
    return lines


def cmd(name, sender, group=None, to=None, **params):
    return packet(COMMAND, command(name, **params), sender=sender, group=group, to=to)


GROUP = uuid.UUID("12345678-1234-1234-1234-123456789abc").bytes_le
GROUP_TEXT = "{12345678-1234-1234-1234-123456789ABC}"


def relays_every_way():
    """Pushes one packet to Bob by TCP, a byte at a time, by HTTP and by UDP to the port sys.argv[2],
    and polls for it by UDP too, which the server ignores."""
    bob = connect()
    assert answer(bob, b"CLRUD", BOB) == []
    assert answer(bob, b"UDGET", BOB) == []
    data = MARKERS * 40 + b"VDGET" + noise(3000)
    pushed = packet(USER, data, sender=ALICE, to=BOB)
    alice = connect()
    for byte in pushed:
        alice.send(bytes([byte]))
    http = connect()
    http.send(b"POST /x HTTP/1.1\r\nHost: relay\r\nContent-Length: 0\r\n\r\n" + pushed)
    with socket.socket(type=socket.SOCK_DGRAM) as out:
        out.sendto(b"UDGET" + BOB + bytes(4), ("127.0.0.1", int(sys.argv[2])))
        out.sendto(pushed, ("127.0.0.1", int(sys.argv[2])))
    got = gather(bob, b"UDGET", BOB, 3)
    assert sorted(record[0] for record in got) == [b"hmHT", b"hmHT", b"hmHU"], got
    for marker, to, sender, group, payload in got:
        assert (to, sender, group, payload) == (BOB, ALICE, NOBODY, pushed)
    say("done")


def groups():
    """Joins, refuses, lists and leaves a group with a password, against a bound of one group."""
    alice, bob, carol, push = connect(), connect(), connect(), connect()
    for link, guid in ((alice, ALICE), (bob, BOB), (carol, CAROL)):
        assert answer(link, b"CDGET", guid) == []
    # An outsider's leave creates no group, so that its creator's password counts.
    push.send(cmd("ZVS_GROUP_LEAVE", CAROL, GUIDGroup=GROUP_TEXT))
    push.send(cmd("ZVS_GROUP_JOIN", ALICE, GUIDGroup=GROUP_TEXT, Password="secret",
                  USERDATA1="one", USERDATA3="three"))
    lines = commands(gather(alice, b"CDGET", ALICE, 2))
    assert lines == ["ZVS_GROUP_JOIN GUIDGroup=" + GROUP_TEXT + " USERDATA1=one USERDATA3=three",
                     "ZVS_RESULT_GROUP_JOIN GUIDGroup=" + GROUP_TEXT + " Access=True"], lines

    push.send(cmd("ZVS_GROUP_JOIN", BOB, GUIDGroup=GROUP_TEXT, Password="guess"))
    lines = commands(gather(bob, b"CDGET", BOB, 1))
    assert lines == ["ZVS_RESULT_GROUP_JOIN GUIDGroup=" + GROUP_TEXT + " Access=False Error=2"], lines
    # A join that is not taken goes on to its GUIDTo, without its password.
    push.send(cmd("ZVS_GROUP_JOIN", CAROL, to=ALICE, OnlyExistingGroup=True, Password="x",
                  GUIDGroup="{00000000-0000-0000-0000-0000000000AA}"))
    lines = commands(gather(carol, b"CDGET", CAROL, 1))
    assert lines == ["ZVS_RESULT_GROUP_JOIN GUIDGroup={00000000-0000-0000-0000-0000000000AA} "
                     "Access=False Error=1"], lines
    lines = commands(gather(alice, b"CDGET", ALICE, 1))
    assert lines == ["ZVS_GROUP_JOIN OnlyExistingGroup=True "
                     "GUIDGroup={00000000-0000-0000-0000-0000000000AA}"], lines
    push.send(cmd("ZVS_GROUP_JOIN", CAROL, GUIDGroup="{00000000-0000-0000-0000-0000000000BB}"))
    lines = commands(gather(carol, b"CDGET", CAROL, 1))
    assert lines == ["ZVS_RESULT_GROUP_JOIN GUIDGroup={00000000-0000-0000-0000-0000000000BB} "
                     "Access=False Error=1"], lines

    push.send(cmd("ZVS_GROUP_JOIN", BOB, GUIDGroup=GROUP_TEXT, Password="secret"))
    assert commands(gather(bob, b"CDGET", BOB, 2))[1].endswith("Access=True")
    lines = commands(gather(alice, b"CDGET", ALICE, 1))
    assert lines == ["ZVS_GROUP_JOIN GUIDGroup=" + GROUP_TEXT], lines

    # A group with a password shows itself to its members only.
    push.send(cmd("ZVS_GET_GROUP_INFO", CAROL, GUIDGroup=GROUP_TEXT))
    push.send(cmd("ZVS_LIST_USER_GROUP", CAROL, GUIDGroup=GROUP_TEXT))
    lines = commands(gather(carol, b"CDGET", CAROL, 1))
    assert lines == ["ZVS_RESULT_LIST_USER_GROUP GUIDGroup=" + GROUP_TEXT + " USER_COUNT=0"], lines
    push.send(cmd("ZVS_GET_GROUP_INFO", BOB, GUIDGroup=GROUP_TEXT))
    lines = commands(gather(bob, b"CDGET", BOB, 1))
    assert lines == ["ZVS_RESULT_GET_GROUP_INFO GUIDGroup=" + GROUP_TEXT + " Owner=" +
                     "{AAAAAAAA-AAAA-AAAA-AAAA-AAAAAAAAAAAA} USERDATA1=one"], lines

    # Only members talk in a group with a password; nobody may speak for the server.
    push.send(cmd("Hello", CAROL, group=GROUP, n="carol"))
    push.send(cmd("ZVS_DISCONNECT", CAROL, to=BOB, Reason="OTHER USER"))
    push.send(cmd("ZVS_GROUP_LEAVE", CAROL, GUIDGroup=GROUP_TEXT))
    push.send(cmd("Hello", ALICE, group=GROUP, n="alice"))
    lines = commands(gather(bob, b"CDGET", BOB, 1))
    assert lines == ["Hello n=alice"], lines
    push.send(cmd("ZVS_LIST_USER_GROUP", BOB, GUIDGroup=GROUP_TEXT))
    lines = commands(gather(bob, b"CDGET", BOB, 1))
    assert lines == ["ZVS_RESULT_LIST_USER_GROUP GUIDGroup=" + GROUP_TEXT +
                     " GUID1={AAAAAAAA-AAAA-AAAA-AAAA-AAAAAAAAAAAA}"
                     " GUID2={BBBBBBBB-BBBB-BBBB-BBBB-BBBBBBBBBBBB} USER_COUNT=2"], lines
    assert answer(alice, b"CDGET", ALICE) == []
    say("done")


def accepted_senders():
    """Bob accepts only some senders, then all again."""
    bob, push = connect(), connect()
    assert answer(bob, b"UDGET", BOB) == []
    def round(label):
        for sender in (ALICE, CAROL):
            push.send(packet(USER, label + sender[:1], sender=sender, to=BOB))
        push.send(packet(USER, b"end", sender=BOB, to=BOB))
        got = gather(bob, b"UDGET", BOB, 1)
        while got[-1][4][-3:] != b"end":
            got += gather(bob, b"UDGET", BOB, 1)
        return [read_packet(Reader(record[4])).payload for record in got[:-1]]
    push.send(cmd("ZVS_ADD_RECV_USER", BOB, GUIDUser="{AAAAAAAA-AAAA-AAAA-AAAA-AAAAAAAAAAAA}"))
    push.send(cmd("ZVS_ADD_RECV_USER", BOB, GUIDUser="{BBBBBBBB-BBBB-BBBB-BBBB-BBBBBBBBBBBB}"))
    assert round(b"a") == [b"a\xaa"]
    push.send(cmd("ZVS_DEL_RECV_USER", BOB, GUIDUser="{AAAAAAAA-AAAA-AAAA-AAAA-AAAAAAAAAAAA}"))
    push.send(cmd("ZVS_DEL_RECV_USER", BOB, GUIDUser="{BBBBBBBB-BBBB-BBBB-BBBB-BBBBBBBBBBBB}"))
    push.send(cmd("ZVS_ADD_RECV_USER", BOB, GUIDUser="not a guid"))
    push.send(packet(USER, b"x", sender=ALICE, to=BOB))
    push.send(cmd("ZVS_DEL_RECV_ALL", BOB, AllowAll=1))
    assert round(b"b") == [b"b\xaa", b"b\xcc"]
    say("done")


def full_buffer():
    """Alice's video fills Bob's buffer, which is emptied and reported to her."""
    alice, bob, push = connect(), connect(), connect()
    assert answer(alice, b"CDGET", ALICE) == []
    assert answer(bob, b"VDGET", BOB) == []
    for _ in range(11):
        push.send(packet(VIDEO, b"JGB" + noise(10000), info=b"\0", sender=ALICE, to=BOB))
        time.sleep(0.15)  # one read each
        push.send(KEEP_ALIVE)  # and one that routes nothing, which changes no notice
        time.sleep(0.15)
    lines = commands(gather(alice, b"CDGET", ALICE, 3, patience=8))
    assert len(lines) == 2, lines
    assert lines[0].startswith("ZVS_LIMIT_BUFFER DATA_TYPE=1 GUIDTo={BBBB"), lines
    assert lines[1].startswith("ZVS_NOT_LIMIT_BUFFER DATA_TYPE=1"), lines
    # What was emptied is gone whole; what came after it arrives.
    size = len(packet(VIDEO, b"JGB" + noise(10000), info=b"\0", sender=ALICE, to=BOB))
    got = gather(bob, b"VDGET", BOB, 2)
    assert [len(record[4]) for record in got] == [size, size], [len(record[4]) for record in got]
    say("done")


def second_poller():
    """A second poller for Bob is refused; then Bob falls silent and leaves the group."""
    alice, bob, push = connect(), connect(), connect()
    assert answer(alice, b"CDGET", ALICE) == []
    assert answer(bob, b"CDGET", BOB) == []
    push.send(cmd("ZVS_GROUP_JOIN", ALICE, GUIDGroup=GROUP_TEXT))
    push.send(cmd("ZVS_GROUP_JOIN", BOB, GUIDGroup=GROUP_TEXT))
    assert len(commands(gather(bob, b"CDGET", BOB, 2))) == 2
    other = connect()
    other.send(b"CDGET" + BOB + bytes(4))
    assert other.read(1) == b""
    lines = commands(gather(bob, b"CDGET", BOB, 1))
    assert lines == ["ZVS_DISCONNECT Reason=OTHER USER"], lines
    # Bob falls silent; Alice goes on polling.
    commands(gather(alice, b"CDGET", ALICE, 2))
    deadline, lines = time.time() + 25, []
    while not lines and time.time() < deadline:
        time.sleep(0.5)
        lines = commands(answer(alice, b"CDGET", ALICE))
    assert lines == ["ZVS_GROUP_LEAVE"], lines
    say("done")


def hostile_clients():
    """A stalled poller, sys.argv[2] unknown GUIDs, a huge count and big frames, while Bob is served."""
    stalled = connect()
    stalled.socket.setsockopt(socket.SOL_SOCKET, socket.SO_RCVBUF, 4096)
    stalled.send(b"VDGET" + CAROL + bytes(4))
    push = connect()
    guids = [os.urandom(16) for _ in range(int(sys.argv[2]))]
    push.send(b"".join(packet(USER, b"?", sender=ALICE, to=guid) for guid in guids))
    push.send(cmd("ZVS_ADD_RECV_USERS", BOB, GUIDCount=2**31 - 1,
                  GUIDUser1="{AAAAAAAA-AAAA-AAAA-AAAA-AAAAAAAAAAAA}"))
    push.send(cmd("ZVS_GROUP_LEAVE", ALICE, GUIDGroup="{11111111-1111-1111-1111-111111111111}"))
    frame = b"JGB" + noise(200000)
    for _ in range(30):
        push.send(packet(VIDEO, frame, info=b"\0", sender=ALICE, to=CAROL))
    try:
        for _ in range(50):
            stalled.send(b"VDGET" + CAROL + bytes(4))
    except OSError:
        pass  # the relay gave up on it
    bob, commander = connect(), connect()
    assert answer(bob, b"CDGET", BOB) == []
    commander.send(cmd("ZVS_GET_ALL_USERS", BOB))
    lines = commands(gather(bob, b"CDGET", BOB, 1))
    # Carol is listed until her relay gives up on her.
    assert lines[0] in ("ZVS_RESULT_GET_ALL_USERS GUIDUser1={BBBBBBBB-BBBB-BBBB-BBBB-BBBBBBBBBBBB} "
                        "GUIDUser2={CCCCCCCC-CCCC-CCCC-CCCC-CCCCCCCCCCCC} GUIDCount=2",
                        "ZVS_RESULT_GET_ALL_USERS GUIDUser1={BBBBBBBB-BBBB-BBBB-BBBB-BBBBBBBBBBBB} "
                        "GUIDCount=1"), lines
    say("served")


def guid_flood():
    """Floods the server with new GUIDs in polls, clears and sys.argv[2] joins, then goes."""
    resource.setrlimit(resource.RLIMIT_NOFILE, (resource.getrlimit(resource.RLIMIT_NOFILE)[1],) * 2)
    alice, bob, push = connect(), connect(), connect()
    assert answer(alice, b"CDGET", ALICE) == []
    assert answer(bob, b"UDGET", BOB) == []
    def braced(guid):
        return "{" + str(uuid.UUID(bytes_le=guid)).upper() + "}"
    kept = time.time()
    def keep():
        """Polls now and then, so that the relays of the two do not time out on a slow build."""
        nonlocal kept
        if time.time() - kept > 2:
            answer(alice, b"CDGET", ALICE)
            answer(bob, b"UDGET", BOB)
            kept = time.time()
    def listing(name):
        push.send(cmd(name, ALICE))
        return commands(gather(alice, b"CDGET", ALICE, 1))[0]
    # One connection serves one relay: naming a second GUID on it ends it.
    one = connect()
    one.send(b"".join(b"UDGET" + os.urandom(16) + bytes(4) for _ in range(8500)))
    assert len(one.read(1 << 20)) <= 16
    # A connection for each new GUID: beyond the relays' bound, the answer is "no data".
    flood = []
    for _ in range(1100):
        link = socket.create_connection(("127.0.0.1", port()))
        link.sendall(b"UDGET" + os.urandom(16) + bytes(4))
        flood.append(link)
        keep()
    for link in flood:
        link.recv(16)
    say("flooded")
    # Clearing polls and commands that name GUIDs leave nothing behind.
    for _ in range(300):
        with socket.create_connection(("127.0.0.1", port())) as link:
            link.sendall(b"CLRUD" + os.urandom(16) + bytes(4))
            link.recv(16)
        keep()
    for _ in range(int(sys.argv[2]) // 10):
        push.send(b"".join(cmd("ZVS_DEL_RECV_ALL", os.urandom(16)) for _ in range(1000)))
        keep()
    big = "x" * 900000
    for _ in range(int(sys.argv[2])):
        push.send(cmd("ZVS_GROUP_JOIN", os.urandom(16), GUIDGroup=braced(os.urandom(16)), USERDATA1=big))
        keep()
    push.send(cmd("ZVS_GROUP_JOIN", ALICE, GUIDGroup=GROUP_TEXT, USERDATA1="small"))
    assert commands(gather(alice, b"CDGET", ALICE, 2))[1].endswith("Access=True")
    push.send(packet(USER, b"still served", sender=ALICE, to=BOB))
    assert gather(bob, b"UDGET", BOB, 1)[0][4].endswith(b"still served")
    say("joined")
    for link in flood:
        link.close()
    # What the flood made goes once its relays have timed out and its records are old.
    deadline, users = time.time() + 60, ""
    while time.time() < deadline and not users.endswith("GUIDCount=2"):
        answer(bob, b"UDGET", BOB)
        users = listing("ZVS_GET_ALL_USERS")
        time.sleep(0.5)
    assert users.endswith("GUIDCount=2"), users
    assert listing("ZVS_GET_ALL_GROUPS") == "ZVS_RESULT_GET_ALL_GROUPS GUIDGroup1=" + GROUP_TEXT + " GUIDCount=1"
    say("done")


def silent_relays():
    """A hundred clients that poll once and never again, pushed to beyond their bound; Bob is served
    once their relays end."""
    silent = []
    guids = [os.urandom(16) for _ in range(100)]
    for guid in guids:
        link = connect()
        assert answer(link, b"VDGET", guid) == []
        silent.append(link)
    push = socket.create_connection(("127.0.0.1", port()))
    push.settimeout(3)  # the server slows a sender that it refuses
    payload = b"JGB" + os.urandom(100000)
    try:
        for _ in range(5):
            for guid in guids:
                push.sendall(packet(VIDEO, payload, info=b"\0", sender=ALICE, to=guid))
    except socket.timeout:
        pass
    say("pushed")
    # Once the silent relays have ended, what they held is free for the others again.
    for link in silent:
        link.socket.settimeout(30)
        assert link.socket.recv(1) == b""
    bob, push = connect(), connect()
    got, end = [], time.time() + 20
    while not got and time.time() < end:
        push.send(packet(VIDEO, b"JGB" + b"after", info=b"\0", sender=ALICE, to=BOB))
        got = [record for record in answer(bob, b"VDGET", BOB) if record[4].endswith(b"after")]
        time.sleep(0.2)
    assert got
    say("served")


def cut_sender():
    """A sender's connection dies inside a file packet; its next connection's packet passes."""
    bob, cut = connect(), connect()
    assert answer(bob, b"FDGET", BOB) == []
    whole = packet(FILE, noise(50000), file_info("a", 50000), sender=ALICE, to=BOB)
    cut.send(whole[:20000])
    assert gather(bob, b"FDGET", BOB, 1)
    again = connect()
    cut.socket.close()
    deadline, got = time.time() + 20, b""
    while whole not in got and time.time() < deadline:
        again.send(whole)
        got += b"".join(record[4] for record in gather(bob, b"FDGET", BOB, 1, patience=0.5))
    assert whole in got, len(got)
    say("done")


def forged_clear():
    """A clear notice from a client is dropped; the command after it passes."""
    bob, push = connect(), connect()
    assert answer(bob, b"CDGET", BOB) == []
    push.send(cmd("ZVS_CLEAR_BUFFER", ALICE, to=BOB, DATA_TYPE=1, GUIDTo="x") + cmd("App", ALICE, to=BOB))
    lines = commands(gather(bob, b"CDGET", BOB, 1))
    assert lines == ["App"], lines
    say("done")


def filtered_commands():
    """Asks for a listing twice: before and after the file sys.argv[2] appears."""
    bob, push = connect(), connect()
    assert answer(bob, b"CDGET", BOB) == []
    def ask():
        push.send(cmd("App", ALICE, to=BOB) + cmd("ZVSU_Mine", ALICE, to=BOB) +
                  cmd("ZVS_GET_ALL_ONLINE", BOB, to=BOB))
        return commands(gather(bob, b"CDGET", BOB, 3))
    # Not allowed: the listing request is routed on like the others.
    assert ask() == ["App", "ZVSU_Mine", "ZVS_GET_ALL_ONLINE"]
    say("next")
    while not os.path.exists(sys.argv[2]):
        time.sleep(0.02)
    push.send(cmd("ZVS_RECV_CONNECT", BOB))
    lines = ask()
    assert lines == ["App", "ZVSU_Mine", "ZVS_RESULT_GET_ALL_ONLINE "
                     "GUIDUser1={BBBBBBBB-BBBB-BBBB-BBBB-BBBBBBBBBBBB} GUIDCount=1"], lines
    say("done")


def one_relay():
    """Bob polls and clears, then goes."""
    bob = connect()
    assert answer(bob, b"CDGET", BOB) == []
    assert answer(bob, b"CLRCD", BOB) == []
    say("done")


# --- Hostile peers of the shared workers and of the clients' rights. The attacker comes from
# another address of the loopback than the clients that behave.

MALLORY = uuid.UUID("d" * 32).bytes_le
ELSEWHERE = "127.0.0.2"


def connect_from(host):
    return Link(socket.create_connection(("127.0.0.1", port()), source_address=(host, 0)))


def commands_packet(sender, *records, **addressing):
    """One packet of many commands."""
    payload = bytes([len(records)]) + b"".join(record[1:] for record in records)
    return packet(COMMAND, payload, sender=sender, **addressing)


def carols_group_and_mallory():
    """Carol makes a group with a password; Mallory polls for commands from another address.
    Gives Carol's polling and pushing connections, and Mallory's two."""
    carol, push = connect(), connect()
    assert answer(carol, b"CDGET", CAROL) == []
    push.send(cmd("ZVS_GROUP_JOIN", CAROL, GUIDGroup=GROUP_TEXT, Password="4711"))
    assert commands(gather(carol, b"CDGET", CAROL, 2))[1].endswith("Access=True")
    mallory, other = connect_from(ELSEWHERE), connect_from(ELSEWHERE)
    assert answer(mallory, b"CDGET", MALLORY) == []
    return carol, push, mallory, other


def wrong_passwords():
    """Carol makes a group with a password; Mallory guesses it from another address, 200 times in
    one packet and 30 times a second by UDP to the port sys.argv[2], and is locked out."""
    carol, push, mallory, guesses = carols_group_and_mallory()
    say("attacking")
    guesses.send(commands_packet(MALLORY, *[command("ZVS_GROUP_JOIN", GUIDGroup=GROUP_TEXT,
                                                    Password=str(guess)) for guess in range(200)]))
    with socket.socket(type=socket.SOCK_DGRAM) as out:
        out.bind((ELSEWHERE, 0))
        for guess in range(200, 290):
            out.sendto(cmd("ZVS_GROUP_JOIN", MALLORY, GUIDGroup=GROUP_TEXT, Password=str(guess)),
                       ("127.0.0.1", int(sys.argv[2])))
            time.sleep(1 / 30)
    # Every guess is answered, after its pause.
    lines = commands(gather(mallory, b"CDGET", MALLORY, 290, patience=10))
    assert len(lines) == 290 and all(line.endswith("Access=False Error=2") for line in lines), lines[-3:]
    say("answered late")
    # From there, even the right password is not heard for a while.
    guesses.send(cmd("ZVS_GROUP_JOIN", MALLORY, GUIDGroup=GROUP_TEXT, Password="4711"))
    lines = commands(gather(mallory, b"CDGET", MALLORY, 1))
    assert lines == ["ZVS_RESULT_GROUP_JOIN GUIDGroup=" + GROUP_TEXT + " Access=False Error=2"], lines
    say("locked out")


def full_group():
    """Fills a group with sys.argv[2] members, of whom Carol would be one more, then floods it
    with tiny packets and its server with long lists of accepted senders."""
    carol, push = connect(), connect_from(ELSEWHERE)
    assert answer(carol, b"CDGET", CAROL) == []
    members = int(sys.argv[2])
    for start in range(0, members, 5000):
        push.send(b"".join(cmd("ZVS_GROUP_JOIN", os.urandom(16), GUIDGroup=GROUP_TEXT)
                           for _ in range(start, min(start + 5000, members))))
    # A join is answered in its turn: Carol's, after Mallory's, tells that all came before.
    push.send(cmd("Filled", MALLORY, to=CAROL))
    assert commands(gather(carol, b"CDGET", CAROL, 1, patience=120)) == ["Filled"]
    connect().send(cmd("ZVS_GROUP_JOIN", CAROL, GUIDGroup=GROUP_TEXT))
    lines = commands(gather(carol, b"CDGET", CAROL, 1, patience=120))
    expected = "Access=False Error=1" if members >= 65535 else "Access=True"
    assert lines[-1] == "ZVS_RESULT_GROUP_JOIN GUIDGroup=" + GROUP_TEXT + " " + expected, lines
    say("filled")
    tiny = packet(USER, b"x", sender=MALLORY, group=GROUP)
    users = cmd("ZVS_ADD_RECV_USERS", MALLORY, GUIDCount=250,
                **{"GUIDUser%d" % i: "{" + str(uuid.uuid4()).upper() + "}" for i in range(1, 251)})
    end = time.time() + 4
    while time.time() < end:
        # Some 20,000 packets a second: each once cost the worker 15 ms.
        push.send(tiny * 200 + users * 2)
        time.sleep(0.01)
    say("flooded")
    answer(carol, b"CDGET", CAROL)
    say("done")


def claims():
    """From another address, Mallory tries to act as Bob, Alice and Carol, who are connected; she
    can neither poll, clear, mute nor speak for them, nor look into Carol's group."""
    carol, push, mallory, other = carols_group_and_mallory()
    say("attacking")
    for word in (b"CLRVD", b"VDGET", b"CLRCD"):
        link = connect_from(ELSEWHERE)
        link.send(word + (CAROL if word == b"CLRCD" else BOB) + bytes(4))
        assert link.read(1) == b"", word
    other.send(cmd("ZVS_DEL_RECV_ALL", BOB, AllowAll=0) +
               cmd("ZVS_GROUP_LEAVE", CAROL, GUIDGroup=GROUP_TEXT) +
               packet(VIDEO, b"JGB" + bytes(100), info=b"\0", sender=ALICE, to=BOB) +
               cmd("ZVS_LIST_USER_GROUP", MALLORY, GUIDGroup=GROUP_TEXT) +
               cmd("ZVS_GET_GROUP_INFO", MALLORY, GUIDGroup=GROUP_TEXT))
    lines = commands(gather(mallory, b"CDGET", MALLORY, 1))
    assert lines == ["ZVS_RESULT_LIST_USER_GROUP GUIDGroup=" + GROUP_TEXT + " USER_COUNT=0"], lines
    time.sleep(2)
    # Carol is still in her group, and was told of nothing.
    push.send(cmd("ZVS_LIST_USER_GROUP", CAROL, GUIDGroup=GROUP_TEXT))
    lines = commands(gather(carol, b"CDGET", CAROL, 1))
    assert lines == ["ZVS_RESULT_LIST_USER_GROUP GUIDGroup=" + GROUP_TEXT +
                     " GUID1={CCCCCCCC-CCCC-CCCC-CCCC-CCCCCCCCCCCC} USER_COUNT=1"], lines
    say("refused")
    # Once Carol's connections end, her GUID is anybody's.
    carol.socket.shutdown(socket.SHUT_RDWR)
    push.socket.shutdown(socket.SHUT_RDWR)
    time.sleep(0.5)
    assert answer(connect_from(ELSEWHERE), b"CLRCD", CAROL) == []
    say("done")



def hogs():
    """From another address, a hundred clients poll and then stop reading, and Mallory pushes them
    video as fast as the server takes it, for five seconds."""
    guids, hogs = [os.urandom(16) for _ in range(100)], []
    for guid in guids:
        link = connect_from(ELSEWHERE)
        link.socket.setsockopt(socket.SOL_SOCKET, socket.SO_RCVBUF, 4096)
        assert answer(link, b"VDGET", guid) == []
        hogs.append(link)
    push = socket.create_connection(("127.0.0.1", port()), source_address=(ELSEWHERE, 0))
    push.settimeout(0.2)  # the server slows a sender that it refuses
    frame = packet(VIDEO, b"JGB" + os.urandom(100000), info=b"\0", sender=MALLORY, to=guids[0])
    say("hogging")
    end = time.time() + 5
    while time.time() < end:
        for guid, link in zip(guids, hogs):
            if time.time() > end:
                break
            try:
                push.sendall(frame[:6] + MALLORY + guid + frame[38:])
            except socket.timeout:
                pass
            link.send(b"VDGET" + guid + bytes(4))  # and reads nothing
    say("done")
