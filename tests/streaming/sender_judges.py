"""The receivers that judge the sender's bytes, one scenario a function, run by run_peer.py."""
from peer import *  # noqa: F401,F403


def opens_with_proxy_line_and_http_head_then_packets_and_keep_alives():
    """What it judges: the sender opens with proxy line and http head then packets and keep alives."""
    link, head = accept(listen()), b''
    assert link.read(25) == b'CONNECT far.example:123\r\n'
    while not head.endswith(b'\r\n\r\n'): head += link.read(1)
    assert head.startswith(b'POST http://far.example HTTP/1.1\r\nHost: far.example\r\nUser-Agent: Talmixo')
    # then 20000 bytes of user data in one plain packet, and a keep-alive once it idles
    assert link.read(20018) == header(USER, 20000) + b'x' * 20000
    assert link.read(8) == KEEP_ALIVE


def gives_every_datagram_a_header():
    """What it judges: the sender gives every datagram a header."""
    server = listen(socket.SOCK_DGRAM)
    for number, (length, size) in enumerate([(8192, 8174), (8192, 8174), (3670, 3652)]):
        assert server.recv(65536) == b'mdBD' + struct.pack('<HHHq', USER, 0, number, length) + b'x' * size


def compresses_whole_and_in_parts():
    """What it judges: the sender compresses whole and in parts."""
    link = accept(listen())
    text, dice, whole, plain, tiny = (read_packet(link) for _ in range(5))
    assert (text.packing, text.payload, len(text.part_sizes)) == (PARTS, b'x' * 70000, 3)
    assert (dice.length, dice.part_sizes) == (100, [-100])
    assert (whole.packing, whole.payload) == (WHOLE, b'x' * 70000) and whole.length < 1000
    assert (plain.packing, plain.payload) == (NONE, dice.payload)
    assert (tiny.payload, tiny.part_sizes) == (b'abc', [-1, -1, -1])


def scales_and_codes_frames_and_sound():
    """What it judges: the sender scales and codes frames and sound."""
    server = listen()
    video, sound = sorted((read_packet(accept(server)) for _ in range(2)), key=lambda p: p.kind)
    image = video.payload[23:-7]
    assert (video.info, video.index, video.guids) == (b'\0', 1, [ALICE, None, CAROL])
    assert video.payload == full_frame(image, *struct.unpack_from('<qq', video.payload, 7), b'JG')
    assert run(['djpeg'], image).split()[1:3] == [b'320', b'180']
    assert (sound.info.hex(), sound.payload) == ('44ac00000102', audio_block(bytes(3528), 0, 20))


def sends_key_frames_and_changes_that_rebuild_the_picture():
    """What it judges: the sender sends key frames and changes that rebuild the picture."""
    link = accept(listen())
    def next_frame():
        frame = read_packet(link)
        say('got')
        assert frame.info == b'\7'
        return read_change_frame(frame.payload)
    number, [key] = next_frame()
    assert (number, key[:6]) == (1, (0, 0, 320, 240, 4, 0))
    picture = bytearray(png_pixels(key[6]))
    number, blocks = next_frame()
    assert number == 1 and sum(w * h for _, _, w, h, *_ in blocks) < 320 * 120
    for x, y, w, h, _, _, image in blocks:
        for row, pixels in enumerate(chunks(png_pixels(image), 3 * w), y):
            picture[3 * (320 * row + x):3 * (320 * row + x + w)] = pixels
    moved = open(sys.argv[2] + '/moved', 'rb').read()
    assert all(picture[c::3] == moved[2 - c::3] for c in range(3))
    assert [next_frame()[0] for _ in range(2)] == [2, 3]


def writes_commands_and_sends_them_before_it_stops():
    """What it judges: the sender writes commands and sends them before it stops."""
    link, commands = accept(listen()), []
    assert read_packet(link).payload == command('ZVS_RECV_DISCONNECT')
    join, first, second, own = (read_packet(link) for _ in range(4))
    assert join.packing == NONE and list(read_commands(join.payload)) == [
        'ZVS_GROUP_JOIN STATUS=0 GUIDGroup={CCCCCCCC-CCCC-CCCC-CCCC-CCCCCCCCCCCC} Permanent=True '
        'Password=secret OnlyExistingGroup=False']
    assert [next(read_commands(p.payload)).split()[1] for p in (first, second)] == ['GUIDCount=254', 'GUIDCount=46']
    assert (own.packing, own.guids, own.payload) == (PARTS, [ALICE, None, CAROL], command('Mine', n=5))


def reports_what_a_dead_receiver_costs_and_connects_again():
    """What it judges: the sender reports what a dead receiver costs and connects again."""
    server = listen()
    for name in 'One', 'Two':
        link = accept(server)
        assert read_packet(link).payload == command(name) and link.read(1) == b''


def gives_up_on_a_receiver_that_never_reads_and_refuses_what_would_queue_beyond_it():
    """What it judges: the sender gives up on a receiver that never reads and refuses what would queue beyond it."""
    import signal
    signal.pthread_sigmask(signal.SIG_BLOCK, [signal.SIGUSR1])
    server = socket.socket()
    server.setsockopt(socket.SOL_SOCKET, socket.SO_RCVBUF, 4096)
    server.bind(("127.0.0.1", port()))
    server.listen()
    say('ready')
    link, _ = server.accept()
    say('accepted')
    signal.sigwait([signal.SIGUSR1])


def codes_and_sends_only_the_newest_frame_while_its_receiver_stalls():
    """What it judges: the sender codes and sends only the newest frame while its receiver stalls."""
    import signal
    signal.pthread_sigmask(signal.SIG_BLOCK, [signal.SIGUSR1])
    link = accept(listen())
    first = read_header(link)
    say('stalled')
    signal.sigwait([signal.SIGUSR1])
    link.read(first.length)
    newest = read_packet(link).payload
    assert struct.unpack_from('<HH', newest, 12) == (66, 64) and newest[24:32] == bytes(8)
    read_change_frame(newest)
    say('read')


def drops_pending_sound_of_an_old_format_and_accounts_for_its_bytes():
    """What it judges: the sender drops pending sound of an old format and accounts for its bytes."""
    link = accept(listen())
    first = read_header(link)
    say('begun')
    link.read(first.length)
    last = read_packet(link)
    assert (last.info, last.payload) == (audio_info(4000, 1, 2), audio_block(bytes(16), 0, 2))


def answers_polls_with_the_oldest_item_and_for_the_addressee_only():
    """What it judges: the sender answers polls with the oldest item and for the addressee only."""
    video, sound, bob, carol, stalled = (connect() for _ in range(5))
    video.send(b'GET / HTTP/1.1\r\n\r\n')
    assert not (video.poll(b'VDGET') or sound.poll(b'CLRAD') or stalled.poll(b'UDGET'))
    assert not (bob.poll(b'UDGET') or carol.poll(b'UDGET', CAROL))
    say('polled')
    assert sound.fetch(b'ADGET')[0] == 1110
    _, pack, private = bob.fetch(b'UDGET')
    assert (pack[12:], private.payload) == (BOB + ALICE + NOBODY, b'private')
    assert not carol.poll(b'UDGET', CAROL) and not video.poll(b'CLRVD')
    assert run(['djpeg'], video.fetch(b'VDGET')[2].payload[23:-7]).split()[1] == b'64'
    assert not video.poll(b'VDGET')
    say('fetched')
    assert [carol.fetch(b'UDGET', CAROL)[2].length for _ in range(2)] == [999999, 1]


def serves_others_and_stops_while_a_poller_is_stuck_in_a_reply():
    """What it judges: the sender serves others and stops while a poller is stuck in a reply."""
    stuck, lively = connect(), connect()
    assert not (stuck.poll(b'VDGET') or lively.poll(b'VDGET'))
    say('polled')
    lively.fetch(b'VDGET')
    stuck.send(b'VDGET' + BOB + bytes(4))
    assert stuck.read(4) == b'hmSB'
    say('stuck')
    assert lively.fetch(b'VDGET')[2].length < 20000
    say('served')
    assert lively.read(1) == b''
