"""The senders of the hostile receiver's tests, one scenario a function, run by run_peer.py. Each
hostile one ends with a frame of Carol's, which tells the test that all before it has been dealt
with."""
import os

from peer import *  # noqa: F401,F403


def carol_last(link):
    link.send(packet(VIDEO, full_frame(jpeg(8, 8, 9), 0, 0, b'JG'), b'\0', sender=CAROL))


def alice():
    """A well-behaved sender's frames, stamped on."""
    link = connect()
    for at in range(5):
        link.send(packet(VIDEO, full_frame(jpeg(16, 16, 128), 1000 * at, 40, b'JG'), b'\0', sender=ALICE))
        time.sleep(0.05)


def stamped_back():
    """Frames of 16 MiB decoded, each stamped 1000 s before the one before it."""
    link, image = connect(), png(2048, 2048, 77)
    for i in range(30):
        link.send(packet(VIDEO, full_frame(image, 10**8 - i * 10**6, 40, b'PN'), b'\6', sender=BOB))
        time.sleep(0.02)
    carol_last(link)


def unfinished_frames():
    """300 senders, each announcing a frame of 9 MB and sending 1 MB of it."""
    link, part = connect(), b'JGB' + struct.pack('<I', 9000000) + bytes(1000000)
    for i in range(300):
        link.send(packet(VIDEO, part, b'\0', sender=uuid.uuid4().bytes_le))
    carol_last(link)


def unfinished_datagrams():
    """90 senders over UDP, each announcing a frame of 9 MB and sending 1 MB of it."""
    part = b'JGB' + struct.pack('<I', 9000000) + bytes(1000000)
    for i in range(90):
        sender = uuid.uuid4().bytes_le
        send_datagrams(*[header(VIDEO, 0, b'\0', sender=sender) + c for c in chunks(part, 60000)])
    send_datagrams(packet(VIDEO, full_frame(jpeg(8, 8, 9), 0, 0, b'JG'), b'\0', sender=CAROL))


def alice_datagrams():
    """Alice's frames over UDP."""
    for at in range(5):
        send_datagrams(packet(VIDEO, full_frame(jpeg(16, 16, 128), 1000 * at, 40, b'JG'), b'\0', sender=ALICE))
        time.sleep(0.05)


def encodings():
    """Frames that change their coding each time, far enough apart to be shown in turn."""
    frames = [packet(VIDEO, full_frame(png(8, 8, i), 200 * i, 200, b'PN'), b'\6') if i % 2 else
              packet(VIDEO, full_frame(jpeg(8, 8, i), 200 * i, 200, b'JG'), b'\0') for i in range(6)]
    link = connect()
    link.send(b''.join(frames))
    carol_last(link)


def new_senders():
    """The start of a frame from a new sender each time, for four seconds, by TCP or, when
    sys.argv[2] says "udp", by UDP."""
    start = b"JGB" + struct.pack("<I", 1000) + bytes(8)
    link = connect() if sys.argv[2] == "tcp" else None
    say("flooding")
    with socket.socket(type=socket.SOCK_DGRAM) as out:
        end = time.time() + 4
        while time.time() < end:
            batch = [packet(VIDEO, start, b"\0", sender=os.urandom(16)) for _ in range(500)]
            if link:
                link.send(b"".join(batch))
            else:
                # Some 20,000 a second, which a receiver's socket takes on a busy machine too.
                for datagram in batch[:200]:
                    out.sendto(datagram, ("127.0.0.1", port()))
                time.sleep(0.01)
    say("done")
