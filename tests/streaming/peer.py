"""The wire protocol once more, in Python and from docs/wire-protocol.md alone.

A sender and a receiver of the library would agree on a mistake that they share; this peer would
not. The peer files beside it import it, one scenario a function.
"""

import hashlib
import random
import socket
import struct
import subprocess
import sys
import time
import uuid
import zlib
from dataclasses import dataclass, field

VIDEO, AUDIO, USER, COMMAND, FILE = 1, 2, 4, 8, 16
NONE, WHOLE, PARTS = 0, 0x800, 0x1000
NOBODY = bytes(16)
KEEP_ALIVE = b"CON_NULL"
ALICE, BOB, CAROL = (uuid.UUID(c * 32).bytes_le for c in "abc")
MARKERS = b"mdBD mcBD mcED hmSE hmSB hmHT hmHU CON_NULL \r\n\r\n VDGET"

socket.setdefaulttimeout(20)


def say(*words):
    print(*words, flush=True)


def noise(count):
    return random.Random(count).randbytes(count)


# --- Writing


def header(kind, length, info=b"", packing=NONE, sender=None, to=None, group=None, index=0):
    guids = [(0x100, sender), (0x200, to), (0x400, group)]
    flags = kind | packing | sum(bit for bit, guid in guids if guid)
    return (b"mdBD" + struct.pack("<H", flags) + b"".join(guid for _, guid in guids if guid) +
            struct.pack("<HHq", index, 0, length) + info)


def part(chunk):
    packed = zlib.compress(chunk, 9)
    size, data = (len(packed), packed) if len(packed) < len(chunk) else (-len(chunk), chunk)
    return b"mcBD" + struct.pack("<h", size) + data + b"mcED"


def chunks(data, size):
    return [data[at:at + size] for at in range(0, len(data), size)]


def packet(kind, payload, info=b"", packing=NONE, **addressing):
    if packing == WHOLE:
        payload = zlib.compress(payload)
    body = b"".join(map(part, chunks(payload, 4000))) if packing == PARTS else payload
    return header(kind, len(payload), info, packing, **addressing) + body


def audio_info(rate=8000, width=1, channels=1):
    return struct.pack("<iBB", rate, width, channels)


def file_info(name, size, offset=0):
    encoded = name.encode("utf-16-le")
    return (bytes([len(encoded)]) + encoded + hashlib.md5(encoded).digest() +
            struct.pack("<qq", offset, size))


def audio_block(samples, start=0, duration=20):
    size = struct.pack("<I", len(samples))
    return b"AUB" + size + struct.pack("<qI", start, duration) + samples + size + b"AUE"


def full_frame(image, start=0, diff=0, mark=b"BM"):
    size = struct.pack("<I", len(image))
    return mark + b"B" + size + struct.pack("<qq", start, diff) + image + size + mark + b"E"


def block(x, y, width, height, image, counter=0, kind=3):
    return struct.pack("<4HBHI", x, y, width, height, kind, counter, len(image)) + image


def change_frame(width, height, number, *blocks):
    rest = struct.pack("<HHqqB", width, height, 0, 0, number) + b"".join(blocks) + b"DMIE"
    return b"DMIB" + struct.pack("<II", zlib.crc32(b"DMIB" + bytes(8) + rest), len(rest) + 12) + rest


def bmp(width, height, grey):
    rows = bytes([grey]) * ((3 * width + 3) // 4 * 4 * height)
    return (b"BM" + struct.pack("<IIIIiiHH24x", 54 + len(rows), 0, 54, 40, width, height, 1, 24) +
            rows)


def jpeg(width, height, grey):
    return run(["cjpeg"], b"P6 %d %d 255\n" % (width, height) + bytes([grey]) * 3 * width * height)


def png(width, height, grey):
    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))
    rows = (b"\0" + bytes([grey]) * 3 * width) * height
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)) +
            chunk(b"IDAT", zlib.compress(rows, 9)) + chunk(b"IEND", b""))


def command(name, **params):
    record = bytes([1, len(name)]) + name.encode() + bytes([len(params)])
    for key, value in params.items():
        kind, data = ((6, bytes([value])) if isinstance(value, bool) else
                      (2, struct.pack("<q", value)) if isinstance(value, int) else
                      (1, value.encode()))
        record += bytes([len(key)]) + key.encode() + struct.pack("<BI", kind, len(data)) + data
    return record


def session_pack(marker, key, length=0):
    return marker + struct.pack("<iq", key, length)


def record(data, sender=NOBODY, length=None, marker=b"hmHT"):
    return marker + struct.pack("<q", length or len(data)) + NOBODY + sender + NOBODY + data


def reply(key, records, length=None):
    length = length or len(records)
    return session_pack(b"hmSB", key, length) + records + session_pack(b"hmSE", key, length)


# --- Reading


@dataclass
class Packet:
    kind: int
    packing: int
    guids: list
    index: int
    part_index: int
    length: int
    info: bytes
    head: bytes
    payload: bytes = b""
    part_sizes: list = field(default_factory=list)


def read_header(source):
    head = source.read(4)
    while head == KEEP_ALIVE[:4]:
        assert source.read(4) == KEEP_ALIVE[4:]
        head = source.read(4)
    assert head == b"mdBD", head
    head += source.read(2)
    flags, = struct.unpack("<H", head[4:])
    guids = [source.read(16) if flags & bit else None for bit in (0x100, 0x200, 0x400)]
    fields = source.read(12)
    info = source.read({VIDEO: 1, AUDIO: 6, FILE: 1}.get(flags & 31, 0))
    if flags & FILE:
        info += source.read(info[0] + 32)
    head += b"".join(filter(None, guids)) + fields + info
    return Packet(flags & 31, flags & 0x1800, guids, *struct.unpack("<HHq", fields), info, head)


def read_part(source, into):
    marker, size = struct.unpack("<4sh", source.read(6))
    data = source.read(abs(size))
    assert (marker, source.read(4)) == (b"mcBD", b"mcED")
    into.part_sizes.append(size)
    into.payload += zlib.decompress(data) if size > 0 else data


def read_packet(source):
    result = read_header(source)
    while result.packing == PARTS and len(result.payload) < result.length:
        read_part(source, result)
    if result.packing != PARTS:
        result.payload = source.read(result.length)
    if result.packing == WHOLE:
        result.payload = zlib.decompress(result.payload)
    return result


def read_commands(payload):
    """As text: 'NAME a=1 b=text'."""
    def take(count):
        nonlocal payload
        taken, payload = payload[:count], payload[count:]
        return taken

    while payload:
        assert take(1) == b"\1"
        words = [take(take(1)[0]).decode()]
        for _ in range(take(1)[0]):
            name = take(take(1)[0]).decode()
            kind, size = struct.unpack("<BI", take(5))
            value = {1: bytes.decode, 2: lambda data: struct.unpack("<q", data)[0],
                     6: lambda data: data == b"\1"}[kind](take(size))
            words.append(f"{name}={value}")
        yield " ".join(words)


def read_change_frame(payload):
    """The frame's number, and (x, y, width, height, kind, counter, image) for each block."""
    marker, crc, size, _, _, _, _, number = struct.unpack_from("<4sIIHHqqB", payload)
    assert (marker, payload[-4:], size) == (b"DMIB", b"DMIE", len(payload))
    assert crc == zlib.crc32(b"DMIB" + bytes(8) + payload[12:])
    blocks, at = [], 33
    while at < size - 4:
        *fields, length = struct.unpack_from("<4HBHI", payload, at)
        blocks.append((*fields, payload[at + 15:at + 15 + length]))
        at += 15 + length
    return number, blocks


def run(program, data):
    return subprocess.run(program, input=data, stdout=subprocess.PIPE, check=True).stdout


def png_pixels(image):
    return run("ffmpeg -v error -f png_pipe -i - -f rawvideo -pix_fmt rgb24 -".split(), image)


# --- Connections


class Link:
    def __init__(self, connection):
        self.socket = connection
        self.send = connection.sendall
        self.read = connection.makefile("rb").read
        connection.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)

    def poll(self, word, guid=BOB):
        """(DataLen, header pack, packet), or None for an answer without data."""
        self.send(word + guid + struct.pack("<i", 77))
        marker, key, length = struct.unpack("<4siq", self.read(16))
        if (marker, length) == (b"hmSN", 0):
            return None
        pack, result = self.read(60), read_packet(self)
        assert (marker, pack[:12]) == (b"hmSB", b"hmHT" + struct.pack("<q", length - 60))
        assert self.read(16) == session_pack(b"hmSE", key, length)
        return length, pack, result

    def fetch(self, word, guid=BOB):
        while not (answer := self.poll(word, guid)):
            time.sleep(0.005)
        return answer


def port():
    return int(sys.argv[1])


def connect():
    return Link(socket.create_connection(("127.0.0.1", port())))


def listen(kind=socket.SOCK_STREAM):
    server = socket.socket(type=kind)
    server.bind(("127.0.0.1", port()))
    if kind == socket.SOCK_STREAM:
        server.listen()
    say("ready")
    return server


def accept(server):
    return Link(server.accept()[0])


def send_datagrams(*datagrams):
    with socket.socket(type=socket.SOCK_DGRAM) as out:
        for datagram in datagrams:
            out.sendto(datagram, ("127.0.0.1", port()))
            time.sleep(0.002)
