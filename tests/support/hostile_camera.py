"""A camera that misbehaves on purpose, over HTTP and RTSP on one port.

Arguments: PORT MODE [FOLDER]. It prints "ready", then one line for each request it reads
("GET /a", "SETUP rtsp://..."), and serves until it is killed. Every connection has its thread.

Modes:
  parts       each GET gets a multipart reply of the files in FOLDER, in the order of their
              names, one part each 40 ms, then holds the connection open; "sent" follows the last
  quick       as "parts", one part each 20 ms
  endless     each GET gets a multipart reply whose first part starts a JPEG and never ends
  redirect    /a and /b send each other on, for ever
  refuse      401 for ever, with a Basic challenge
  broken      the first GET gets the parts of FOLDER as in "parts" and then a close; later ones
              get them all again, so a client that reconnects sees every part
  many-streams  an RTSP DESCRIBE is answered with 20,000 video streams
  huge-describe an RTSP DESCRIBE announces 2 GB of description and sends lines of 64 kB
  reset       each GET gets the head of a multipart reply and 1,000 bytes of no picture, and then
              a reset
  empty       each GET gets 200 OK and an empty body
  short-length  each GET gets the parts of FOLDER as in "parts", under a Content-Length of 1,000
  no-boundary   the same as "parts" with no boundary named in the Content-Type
  one-jpeg      each GET gets the next part of FOLDER as a JPEG of its own, and a close
  quiet-rtsp  an RTSP camera with one H.264 stream that answers up to PLAY and then sends nothing
  drip        every request is answered a byte each 200 ms, for ever; it also listens on the same
              port of 127.0.9.1 to 127.0.9.20, so that twenty cameras have a host each
  h264        RTSP over TCP (a UDP SETUP gets 461): a 320x240 H.264 clip, 25 pictures a second,
              a key picture with its SPS each second
  huge-sps    the same, but every SPS (in the description and in-band) claims 16000x16000
  rubbish     each GET gets the first part of FOLDER, 200 MiB without a marker, the line
              "rubbish sent", and the other parts as in "parts"
"""
import base64
import os
import socket
import struct
import subprocess
import sys
import threading
import time

port, mode = int(sys.argv[1]), sys.argv[2]
folder = sys.argv[3] if len(sys.argv) > 3 else ""
output = threading.Lock()

MULTIPART_HEAD = (b"HTTP/1.0 200 OK\r\nContent-Type: multipart/x-mixed-replace; boundary=frame\r\n"
                  b"\r\n")


def note(line):
    with output:
        print(line, flush=True)


def read_head(connection, buffered):
    while b"\r\n\r\n" not in buffered[0]:
        data = connection.recv(65536)
        if not data:
            return None
        buffered[0] += data
    head, buffered[0] = buffered[0].split(b"\r\n\r\n", 1)
    return head.decode("latin-1")


def parts():
    for name in sorted(os.listdir(folder)):
        with open(os.path.join(folder, name), "rb") as part:
            yield part.read()


def send_parts(connection, interval=0.04, head=MULTIPART_HEAD):
    connection.sendall(head)
    for part in parts():
        connection.sendall(b"--frame\r\nContent-Type: image/jpeg\r\nContent-Length: %d\r\n\r\n"
                           % len(part) + part + b"\r\n")
        time.sleep(interval)
    note("sent")


def send_rubbish(connection):
    pictures = parts()
    connection.sendall(MULTIPART_HEAD + next(pictures))
    rubbish = b"\x55" * (1 << 20)
    for _ in range(200):
        connection.sendall(rubbish)
    note("rubbish sent")
    for part in pictures:
        connection.sendall(b"--frame\r\n\r\n" + part)
        time.sleep(0.04)


def hold(connection):
    while connection.recv(65536):
        pass


def serve_endless(connection):
    connection.sendall(MULTIPART_HEAD + b"--frame\r\nContent-Type: image/jpeg\r\n\r\n\xff\xd8")
    filler = bytes(range(1, 255)) * 4096  # no FF D9, no boundary
    while True:
        connection.sendall(filler)


def rtsp_reply(connection, head, extra=b"", body=b""):
    cseq = next((line.split(":", 1)[1].strip() for line in head.split("\r\n")
                 if line.lower().startswith("cseq:")), "0")
    connection.sendall(b"RTSP/1.0 200 OK\r\nCSeq: " + cseq.encode() + b"\r\n" + extra + b"\r\n" +
                       body)


def serve_rtsp(connection, head, buffered):
    while head is not None:
        verb, address = head.split(" ")[:2]
        if verb == "DESCRIBE" and mode == "many-streams":
            sdp = b"v=0\r\no=- 0 0 IN IP4 127.0.0.1\r\ns=x\r\nc=IN IP4 0.0.0.0\r\nt=0 0\r\n" + b"".join(
                b"m=video 0 RTP/AVP 26\r\na=control:track%d\r\n" % index for index in range(20000))
            rtsp_reply(connection, head, b"Content-Type: application/sdp\r\nContent-Base: "
                       + address.encode() + b"/\r\nContent-Length: %d\r\n" % len(sdp), sdp)
        elif verb == "DESCRIBE" and mode == "huge-describe":
            rtsp_reply(connection, head,
                       b"Content-Type: application/sdp\r\nContent-Length: 2147483647\r\n")
            line = b"a=" + b"x" * 65533 + b"\r\n"
            while True:
                connection.sendall(line)
        elif verb == "DESCRIBE" and mode == "quiet-rtsp":
            sdp = (b"v=0\r\no=- 0 0 IN IP4 127.0.0.1\r\ns=x\r\nc=IN IP4 0.0.0.0\r\nt=0 0\r\n"
                   b"m=video 0 RTP/AVP 96\r\na=rtpmap:96 H264/90000\r\n"
                   b"a=fmtp:96 packetization-mode=1\r\na=control:track0\r\n")
            rtsp_reply(connection, head, b"Content-Type: application/sdp\r\nContent-Base: "
                       + address.encode() + b"/\r\nContent-Length: %d\r\n" % len(sdp), sdp)
        elif verb == "SETUP" and mode == "quiet-rtsp":
            asked = next((line.split(":", 1)[1].strip() for line in head.split("\r\n")
                          if line.lower().startswith("transport:")), "RTP/AVP/TCP;interleaved=0-1")
            if "interleaved" not in asked:
                asked += ";server_port=9-10"
            rtsp_reply(connection, head, b"Session: 1\r\nTransport: " + asked.encode() + b"\r\n")
        elif verb == "PLAY" and mode == "quiet-rtsp":
            rtsp_reply(connection, head, b"Session: 1\r\nRange: npt=0.000-\r\n")
        elif verb == "SETUP":
            rtsp_reply(connection, head, b"Session: 1\r\nTransport: RTP/AVP/TCP;interleaved=0-1\r\n")
        else:
            rtsp_reply(connection, head, b"Public: OPTIONS, DESCRIBE, SETUP, PLAY, TEARDOWN\r\n")
        head = read_head(connection, buffered)
        if head is not None:
            note(" ".join(head.split(" ")[:2]))


# --- H.264 over RTSP

class Bits:
    def __init__(self, data):
        self.data, self.at = data, 0

    def bit(self):
        value = self.data[self.at // 8] >> (7 - self.at % 8) & 1
        self.at += 1
        return value

    def ue(self):
        zeros = 0
        while self.bit() == 0:
            zeros += 1
        value = 1
        for _ in range(zeros):
            value = value << 1 | self.bit()
        return value - 1


class BitWriter:
    def __init__(self):
        self.bits = []

    def ue(self, value):
        code = bin(value + 1)[2:]
        self.bits += [0] * (len(code) - 1) + [int(c) for c in code]

    def bytes(self):
        bits = self.bits + [1]
        bits += [0] * (-len(bits) % 8)
        return bytes(int("".join(map(str, bits[i:i + 8])), 2) for i in range(0, len(bits), 8))


def unescape(nal):
    return nal.replace(b"\x00\x00\x03", b"\x00\x00")


def escape(rbsp):
    out, zeros = bytearray(), 0
    for byte in rbsp:
        if zeros >= 2 and byte <= 3:
            out.append(3)
            zeros = 0
        out.append(byte)
        zeros = zeros + 1 if byte == 0 else 0
    return bytes(out)


def rewrite_sps(sps, width, height):
    rbsp = unescape(sps)
    bits = Bits(rbsp[4:])
    values = [bits.ue(), bits.ue()]  # seq_parameter_set_id, log2_max_frame_num_minus4
    order_type = bits.ue()
    values.append(order_type)
    if order_type == 0:
        values.append(bits.ue())
    elif order_type != 2:
        raise ValueError("unexpected picture order type")
    values.append(bits.ue())  # max_num_ref_frames
    gaps = bits.bit()
    bits.ue(), bits.ue()  # the real size
    end = len(rbsp[4:]) * 8
    while not (rbsp[4:][(end - 1) // 8] >> (7 - (end - 1) % 8) & 1):
        end -= 1
    rest = [Bits(rbsp[4:]).data[i // 8] >> (7 - i % 8) & 1 for i in range(bits.at, end - 1)]
    writer = BitWriter()
    for value in values:
        writer.ue(value)
    writer.bits.append(gaps)
    writer.ue(width // 16 - 1)
    writer.ue(height // 16 - 1)
    writer.bits += rest
    return escape(rbsp[:4] + writer.bytes())


def clip_units():
    """The clip's NAL units and whether each ends a picture."""
    stream = subprocess.run(
        ["ffmpeg", "-loglevel", "error", "-f", "lavfi", "-i", "testsrc=size=320x240:rate=25",
         "-t", "4", "-c:v", "libx264", "-profile:v", "baseline", "-pix_fmt", "yuv420p",
         "-x264-params", "keyint=25:scenecut=0:repeat-headers=1", "-f", "h264", "-"],
        check=True, capture_output=True).stdout
    units = [unit.lstrip(b"\x00") for unit in stream.split(b"\x00\x00\x01")]
    units = [unit for unit in units if unit]
    if mode == "huge-sps":
        units = [rewrite_sps(unit, 16000, 16000) if unit[0] & 31 == 7 else unit for unit in units]
    return units


UNITS = clip_units() if mode in ("h264", "huge-sps") else []


def rtp_packets(unit, sequence, stamp, last):
    """RTP payloads of one NAL unit: whole, or in fragments of 1400 bytes."""
    head = lambda marker: bytes([0x80, 96 | (0x80 if marker else 0)]) + (
        sequence[0] & 0xFFFF).to_bytes(2, "big") + (stamp & 0xFFFFFFFF).to_bytes(4, "big") + \
        b"\x12\x34\x56\x78"
    if len(unit) <= 1400:
        sequence[0] += 1
        return [head(last) + unit]
    packets, body = [], unit[1:]
    for start in range(0, len(body), 1400):
        piece = body[start:start + 1400]
        first, final = start == 0, start + 1400 >= len(body)
        indicator = bytes([unit[0] & 0xE0 | 28, (0x80 if first else 0) | (0x40 if final else 0) |
                           unit[0] & 31])
        sequence[0] += 1
        packets.append(head(last and final) + indicator + piece)
    return packets


def send_clip(connection, writing, stopped):
    sequence, stamp = [0], 0
    while not stopped.is_set():
        for unit in UNITS:
            is_picture = unit[0] & 31 in (1, 5)
            for packet in rtp_packets(unit, sequence, stamp, is_picture):
                with writing:
                    connection.sendall(b"$\x00" + len(packet).to_bytes(2, "big") + packet)
            if is_picture:
                stamp += 3600
                time.sleep(0.04)
            if stopped.is_set():
                return


def sdp_of_clip():
    sps = next(unit for unit in UNITS if unit[0] & 31 == 7)
    pps = next(unit for unit in UNITS if unit[0] & 31 == 8)
    sets = base64.b64encode(sps).decode() + "," + base64.b64encode(pps).decode()
    return ("v=0\r\no=- 0 0 IN IP4 127.0.0.1\r\ns=clip\r\nc=IN IP4 0.0.0.0\r\nt=0 0\r\n"
            "m=video 0 RTP/AVP 96\r\na=rtpmap:96 H264/90000\r\n"
            "a=fmtp:96 packetization-mode=1;profile-level-id=42c01e;sprop-parameter-sets=" +
            sets + "\r\na=control:track0\r\n").encode()


def read_rtsp_head(connection, buffered):
    """The next request, past the interleaved frames (RTCP) that the client sends."""
    while True:
        data = buffered[0]
        if data.startswith(b"$"):
            if len(data) >= 4 and len(data) >= 4 + int.from_bytes(data[2:4], "big"):
                buffered[0] = data[4 + int.from_bytes(data[2:4], "big"):]
                continue
        elif b"\r\n\r\n" in data:
            head, buffered[0] = data.split(b"\r\n\r\n", 1)
            return head.decode("latin-1")
        more = connection.recv(65536)
        if not more:
            return None
        buffered[0] += more


def serve_clip(connection, head, buffered):
    writing, stopped = threading.Lock(), threading.Event()
    try:
        while head is not None:
            verb, address = head.split(" ")[:2]
            cseq = next((line.split(":", 1)[1].strip() for line in head.split("\r\n")
                         if line.lower().startswith("cseq:")), "0").encode()
            reply = b"RTSP/1.0 200 OK\r\nCSeq: " + cseq + b"\r\n"
            body = b""
            if verb == "DESCRIBE":
                body = sdp_of_clip()
                reply += (b"Content-Type: application/sdp\r\nContent-Base: " +
                          address.rstrip("/").encode() + b"/\r\nContent-Length: %d\r\n" % len(body))
            elif verb == "SETUP" and "TCP" not in head:
                reply = b"RTSP/1.0 461 Unsupported Transport\r\nCSeq: " + cseq + b"\r\n"
            elif verb == "SETUP":
                reply += b"Session: 1;timeout=60\r\nTransport: RTP/AVP/TCP;unicast;interleaved=0-1\r\n"
            elif verb == "PLAY":
                reply += b"Session: 1\r\nRange: npt=0.000-\r\n"
            else:
                reply += b"Public: OPTIONS, DESCRIBE, SETUP, PLAY, TEARDOWN, GET_PARAMETER\r\n"
            with writing:
                connection.sendall(reply + b"\r\n" + body)
            if verb == "PLAY":
                threading.Thread(target=send_clip, args=(connection, writing, stopped),
                                 daemon=True).start()
            head = read_rtsp_head(connection, buffered)
            if head is not None:
                note(" ".join(head.split(" ")[:2]))
    finally:
        stopped.set()


served = [0]


def serve(connection):
    buffered = [b""]
    head = read_head(connection, buffered)
    if head is None:
        return
    note(" ".join(head.split(" ")[:2]))
    verb, path = head.split(" ")[:2]
    if verb != "GET" and UNITS:
        return serve_clip(connection, head, buffered)
    if verb != "GET":
        return serve_rtsp(connection, head, buffered)
    if mode in ("parts", "quick"):
        send_parts(connection, 0.04 if mode == "parts" else 0.02)
        hold(connection)
    elif mode == "rubbish":
        send_rubbish(connection)
        hold(connection)
    elif mode == "broken":
        send_parts(connection)
    elif mode == "endless":
        serve_endless(connection)
    elif mode == "redirect":
        target = "/b" if path == "/a" else "/a"
        connection.sendall(b"HTTP/1.1 302 Found\r\nLocation: " + target.encode() +
                           b"\r\nContent-Length: 0\r\n\r\n")
        hold(connection)
    elif mode == "short-length":
        send_parts(connection, head=MULTIPART_HEAD[:-2] + b"Content-Length: 1000\r\n\r\n")
        hold(connection)
    elif mode == "no-boundary":
        send_parts(connection, head=b"HTTP/1.0 200 OK\r\nContent-Type: multipart/x-mixed-replace\r\n\r\n")
        hold(connection)
    elif mode == "one-jpeg":
        with output:
            served[0] += 1
            number = served[0]
        names = sorted(os.listdir(folder))
        with open(os.path.join(folder, names[number % len(names)]), "rb") as picture:
            part = picture.read()
        connection.sendall(b"HTTP/1.0 200 OK\r\nContent-Type: image/jpeg\r\nContent-Length: %d\r\n"
                           b"\r\n" % len(part) + part)
    elif mode == "reset":
        connection.sendall(MULTIPART_HEAD + b"--frame\r\nContent-Type: image/jpeg\r\n\r\n" +
                           bytes(range(1, 251)) * 4)
        connection.setsockopt(socket.SOL_SOCKET, socket.SO_LINGER, struct.pack("ii", 1, 0))
    elif mode == "empty":
        connection.sendall(b"HTTP/1.0 200 OK\r\nContent-Type: image/jpeg\r\nContent-Length: 0\r\n"
                           b"\r\n")
    elif mode == "drip":
        reply = b"HTTP/1.0 200 OK\r\nContent-Type: image/jpeg\r\n\r\n\xff\xd8" + b"x" * 1000000
        for byte in reply:
            connection.sendall(bytes([byte]))
            time.sleep(0.2)
    elif mode == "refuse":
        while head is not None:
            connection.sendall(b"HTTP/1.1 401 No\r\nWWW-Authenticate: Basic realm=\"door\"\r\n"
                               b"Content-Length: 0\r\n\r\n")
            head = read_head(connection, buffered)
            if head is not None:
                note(" ".join(head.split(" ")[:2]))


def run(connection):
    try:
        with connection:
            serve(connection)
    except OSError:
        pass


def listen(host):
    listener = socket.socket()
    listener.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    listener.bind((host, port))
    listener.listen(64)
    return listener


def accept(listener):
    while True:
        client, _ = listener.accept()
        threading.Thread(target=run, args=(client,), daemon=True).start()


main_listener = listen("127.0.0.1")
if mode == "drip":
    for host in range(1, 21):
        threading.Thread(target=accept, args=(listen("127.0.9.%d" % host),), daemon=True).start()
note("ready")
accept(main_listener)
