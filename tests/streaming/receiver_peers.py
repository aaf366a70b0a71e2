"""The peers of the receiver's tests, one scenario a function, run by run_peer.py."""
from peer import *  # noqa: F401,F403


def cut_stream():
    """One stream of every kind of packet, with rubbish between them, sent in pieces of sys.argv[2] bytes."""
    link = connect()
    stream = (b'CONNECT host:1\r\nPOST / HTTP/1.1\r\nX: mdBD\4\0\r\n\r\n' + KEEP_ALIVE * 2 +
        packet(VIDEO, full_frame(bmp(4, 2, 50)), b'\4', WHOLE) + b'rubbish md' +
        packet(AUDIO, audio_block(bytes(10), 5) + audio_block(bytes(20), 6), audio_info(), PARTS) +
        packet(USER, b'foreign', to=CAROL) + packet(USER, b'') + KEEP_ALIVE +
        packet(USER, KEEP_ALIVE + b'mdBD', sender=ALICE, to=BOB, index=3) +
        packet(FILE, MARKERS, file_info('../../x', len(MARKERS)), WHOLE) +
        packet(FILE, b'', file_info('empty', 0)) +
        packet(COMMAND, command('a', n=1) + command('ZV_hidden') + command('b') + command('c', n=3)[:-1]))
    for piece in chunks(stream, int(sys.argv[2])):
        link.send(piece)
        time.sleep(0.0005)


def bad_packets():
    """Each bad packet followed by a good one, then a frame and the number of bad ones."""
    bomb, inner = zlib.compress(bytes(20000000)), packet(USER, b'obeyed')
    # Each line is one packet that must be dropped without taking a good one with it; the
    # comment says what it probes. `inner` is a whole packet that must never be obeyed.
    bad = [
        header(USER, -1),  # a negative payload length
        header(VIDEO, 10000000, b'\0'),  # a header that claims 10 MB of video and brings none
        header(3, 5),  # two data types in one packet
        header(USER, 1 << 62),  # a length past any memory
        header(USER, len(bomb), packing=WHOLE) + bomb,  # 20 MB inflated from a short payload
        header(USER, 100, packing=PARTS) + part(bytes(30000)),  # a part larger than its packet
        # a part whose compressed bytes are rubbish, then a stored part that holds a packet
        header(USER, 50, packing=PARTS) + b'mcBD\3\0badmcED' + b'mcBD' + struct.pack('<h', -len(inner)) + inner + b'mcED',
        header(USER, 50, packing=PARTS) + part(b'too short'),  # parts that end short of the length
        packet(AUDIO, audio_block(inner), audio_info(channels=0)),  # sound of no channels
        # a sound block whose closing size disagrees with its opening one
        packet(AUDIO, audio_block(b'12')[:-7] + b'\3\0\0\0AUE', audio_info()),
        header(FILE, -5, file_info('negative', 5)),  # a file piece of negative length
        packet(FILE, inner, file_info('offset', 99, -9)),  # a file piece before the file's start
        packet(FILE, inner, file_info('overrun', 3)),  # a piece longer than its whole file
        header(FILE, len(bomb), file_info('bomb', 1000), WHOLE) + bomb,  # a file piece that inflates to 20 MB
        # compressed file data whose check sum fails
        header(FILE, 18, file_info('checksum', 10), WHOLE) + zlib.compress(b'0123456789')[:-1] + b'!',
        # a change frame claiming a 65535 x 65535 picture
        packet(VIDEO, change_frame(65535, 65535, 1, block(0, 0, 65535, 65535, bmp(2, 2, 0))), b'\5'),
        packet(VIDEO, change_frame(8, 8, 1, block(0, 0, 8, 8, b'no picture', kind=1)), b'\5'),  # a block that is no picture
        packet(VIDEO, b'DMIB' + bytes(8) + b'DMIE', b'\5'),  # a change frame of markers alone
        packet(VIDEO, full_frame(b'BM' + b'\xff' * 60), b'\4'),  # a bitmap whose header is all ones
        packet(VIDEO, full_frame(bmp(8, 8, 1))[:100], b'\4')]  # a frame cut before its end marker
    connect().send(b''.join(each + packet(USER, b'.', packing=PARTS) for each in bad) +
                   packet(VIDEO, full_frame(bmp(2, 2, 99)), b'\4') + packet(USER, b'%d' % len(bad)))


def unplain_file_names():
    """Files named "..", with a NUL, and with a folder."""
    connect().send(packet(FILE, b'up', file_info('..', 2)) + packet(FILE, b'nul', file_info('a\0b', 3)) +
                   packet(FILE, b'plain', file_info('dir/fine', 5)))


def datagrams():
    """Frames, sound and files in datagrams, some of them lost, doubled or out of order."""
    def pieces(kind, payload, info): return [header(kind, 0, info) + c for c in chunks(payload, 9000)]
    def file(name, *offsets):
        return [header(FILE, 0, file_info(name, 6, at), PARTS) + part(b'abcdef'[at:at + 2]) for at in offsets]
    send_datagrams(b'', b'mdBD', header(USER, 0, packing=WHOLE) + b'no parts',
        *pieces(VIDEO, full_frame(bmp(100, 100, 1)), b'\4')[1:], *pieces(VIDEO, full_frame(bmp(200, 200, 2)), b'\4')[:-1],
        *pieces(VIDEO, full_frame(bmp(100, 100, 3)), b'\4'), *pieces(AUDIO, audio_block(bytes(20000)), audio_info()),
        *file('holed', 0, 0, 4), *file('swapped', 4, 0, 0, 2))


def interleaved_datagrams():
    """Alice's and Carol's frames, a datagram of each in turn. Carol's last datagram holds only the
    last two bytes of her frame, and nothing comes after it."""
    def pieces(sender, payload):
        return [header(VIDEO, 0, b'\4', sender=sender) + c for c in chunks(payload, 9000)]
    alice, carol = full_frame(bmp(100, 100, 10)), full_frame(bmp(100, 100, 20))
    alice, carol = pieces(ALICE, alice), pieces(CAROL, carol[:-2]) + pieces(CAROL, carol[-2:])
    send_datagrams(*[d for pair in zip(alice + [b''] * len(carol), carol) for d in pair if d])


def changes():
    """The change frames of the case sys.argv[2] on an 8 x 8 picture: (its number, its blocks)."""
    cases = {
        'whole': [(1, block(0, 0, 4, 4, bmp(4, 4, 9))), (1, block(0, 0, 8, 8, bmp(8, 8, 100)))],
        # The first block reaches out of the picture, the second lies outside it.
        'reaching_out': [(1, block(6, 6, 900, 900, bmp(4, 4, 133), 1), block(900, 0, 4, 4, bmp(4, 4, 0), 1))],
        'out_of_step': [(1, block(0, 0, 4, 4, bmp(4, 4, 0), 3)), (1, block(0, 0, 4, 4, bmp(4, 4, 0))),
                        (2, block(0, 0, 8, 8, bmp(8, 8, 50)))],
        'corrupted': [(7, block(0, 0, 4, 4, bmp(4, 4, 100), 9))],
    }
    connect().send(b''.join(packet(VIDEO, change_frame(8, 8, *frame), b'\5') for frame in cases[sys.argv[2]]))


def timed_frame():
    """One frame stamped sys.argv[2] milliseconds, then "sent"."""
    at = int(sys.argv[2])
    connect().send(packet(VIDEO, full_frame(jpeg(16, 16, 128), at, 200, b'JG'), b'\0') + packet(USER, b'sent'))


def three_senders():
    """Data from Alice, Carol and nobody, then an empty file named sys.argv[2] as a marker."""
    connect().send(packet(USER, b'a', sender=ALICE) + packet(USER, b'c', sender=CAROL) + packet(USER, b'0') +
                   packet(FILE, b'', file_info(sys.argv[2], 0)))


def system_commands():
    """The system commands that the receiver turns into events."""
    connect().send(b''.join(packet(COMMAND, payload, **addressing) for payload, addressing in [
        (command('ZVS_RECV_CONNECT'), dict(sender=BOB)), (command('ZVS_SENDER_CONNECT'), dict(sender=ALICE)),
        (command('ZVS_GROUP_LEAVE'), dict(sender=ALICE, group=CAROL)),
        (command('ZVS_RESULT_LIST_USER_GROUP', GUIDGroup='g', GUID1='x', GUID3='y', USER_COUNT=2**31 - 1), {}),
        (command('ZVS_RESULT_GROUP_JOIN', Access=False, Error=2), dict(sender=BOB)),
        (command('ZVS_LIMIT_BUFFER', GUIDTo='nobody'), {}),
        (command('ZVS_LIMIT_BUFFER', DATA_TYPE=16, GUIDTo='z'), dict(to=BOB)),
        (command('ZVS_GETTING_FILE', FILE_NAME='..\\up/f', FILE_SIZE=2**33), dict(to=BOB))]))


def busy_host():
    """Sends until the receiver holds it back, says how many it sent, and stays."""
    link, sent = connect(), 0
    link.socket.settimeout(1)
    try:
        while sent < 200: link.send(packet(USER, bytes(999999))); sent += 1
    except socket.timeout: pass
    say(sent)
    time.sleep(60)


def relayed_replies():
    """A relay that polls and answers with records cut anywhere, then changes its key."""
    server, poll = listen(), lambda word: word + BOB + struct.pack('<i', 1)
    link = accept(server)
    assert link.read(25) == poll(b'CLRFD')
    link.send(b'GET / HTTP/1.1\r\n\r\n' + session_pack(b'hmSN', 9))
    a, c = (packet(FILE, MARKERS * 2, file_info(name, 2 * len(MARKERS)), packing, sender=guid)
            for name, packing, guid in [('a', PARTS, ALICE), ('c', NONE, CAROL)])
    cut = header(FILE, 99, file_info('cut', 99), sender=CAROL) + b'never finished'
    for records in [record(cut, CAROL) + record(a[:80], ALICE) + record(c[:90], CAROL) + record(KEEP_ALIVE),
                    record(c[90:], CAROL) + record(a[80:], ALICE) +
                    record(header(FILE, 0, file_info('u', 1)) + b'!', marker=b'hmHU')]:
        assert link.read(25) == poll(b'FDGET')
        for piece in chunks(reply(9, records), 5):
            link.send(piece)
            time.sleep(0.0005)
    link.read(25)
    link.send(reply(9, record(KEEP_ALIVE))[:-1] + b'!')
    link = accept(server)
    for key in 10, 11:
        assert link.read(25) == poll(b'FDGET')
        link.send(session_pack(b'hmSN', key))
    assert link.read(1) == b''


def idle_polls():
    """A sender that answers five idle polls, then is gone."""
    server = listen()
    link, start = accept(server), time.monotonic()
    for word in [b'CLRVD'] + [b'VDGET'] * 5:
        assert link.read(25)[:5] == word
        link.send(session_pack(b'hmSN', 1))
    assert time.monotonic() - start > 0.35
    server.close()
    link.read(25)
    link.send(session_pack(b'hmSB', 1, 99))


def many_sound_senders():
    """Sound from 300 senders, a block each."""
    link = connect()
    for i in range(300):
        link.send(packet(AUDIO, audio_block(bytes(800), 0, 50), audio_info(8000, 1), sender=uuid.uuid4().bytes_le))
