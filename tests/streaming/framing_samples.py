"""The samples of the framing tests, written to standard output: every kind of packet, in every
packing, as a receiver reads them pushed or pulled. Run by run_peer.py."""
from peer import *  # noqa: F401,F403


def packets():
    return [packet(kind, payload, info, packing, sender=ALICE)
            for kind, payload, info in [
                (VIDEO, change_frame(8, 8, 1, block(0, 0, 2, 2, bmp(2, 2, 9))), b'\5'),
                (AUDIO, audio_block(bytes(8)), audio_info()), (COMMAND, command('c', n=1), b''),
                (FILE, MARKERS * 2, file_info('f', 2 * len(MARKERS)))]
            for packing in (NONE, WHOLE, PARTS)]


def pushed():
    sys.stdout.buffer.write(b''.join(packets()))


def pulled():
    sys.stdout.buffer.write(b''.join(reply(1, record(each, ALICE)) for each in packets()))
