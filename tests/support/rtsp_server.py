"""Serves one GStreamer pipeline at rtsp://127.0.0.1:PORT/stream.

Arguments: PORT PIPELINE [USER PASSWORD]

When the pipeline has an appsrc named "stamp" (GRAY8, with a frame rate in its caps), this script
feeds it live: each picture is made at the start of its time slot on the monotonic clock, which
every process shares, and carries the slot number in 32 cells along its top, the most significant
first, white for 1. A client that reads it knows how old the picture is.
"""
import sys
import threading
import time

import gi

gi.require_version("Gst", "1.0")
gi.require_version("GstRtspServer", "1.0")
from gi.repository import GLib, Gst, GstRtspServer

port, pipeline, *login = sys.argv[1:]
Gst.init(None)

STAMP_BITS = 32
STAMP_ROWS = 2


class StampFeeder:
    """Pushes one stamped picture a slot into whichever appsrc the current media has."""

    def __init__(self):
        self.source = None
        self.lock = threading.Lock()
        self.thread = None

    def attach(self, source):
        source.connect("seek-data", lambda *_: True)  # a PLAY with a range asks to seek
        structure = source.get_property("caps").get_structure(0)
        with self.lock:
            self.source = source
            if self.thread is None:
                _, width = structure.get_int("width")
                _, height = structure.get_int("height")
                _, rate, denominator = structure.get_fraction("framerate")
                self.thread = threading.Thread(
                    target=self.run, args=(width, height, rate / denominator), daemon=True)
                self.thread.start()

    def run(self, width, height, rate):
        columns = STAMP_BITS // STAMP_ROWS
        cell_width = width // columns
        cell_height = max(8, height // 8)
        # Moving stripes below the stamp, so that the encoder and the decoder have some work.
        stripes = bytes((x * 7) % 200 + 28 for x in range(2 * width))
        slot = int(time.monotonic() * rate) + 1
        while True:
            delay = slot / rate - time.monotonic()
            if delay > 0:
                time.sleep(delay)
            else:
                slot = int(time.monotonic() * rate)  # behind: skip to the current slot
            value = slot & 0xFFFFFFFF
            rows = []
            for row in range(STAMP_ROWS):
                line = bytearray(width)
                for column in range(columns):
                    bit = STAMP_BITS - 1 - (row * columns + column)
                    shade = 235 if value >> bit & 1 else 16
                    line[column * cell_width:(column + 1) * cell_width] = bytes([shade]) * cell_width
                rows.append(bytes(line) * cell_height)
            offset = (slot * 4) % width
            body = stripes[offset:offset + width] * (height - STAMP_ROWS * cell_height)
            picture = b"".join(rows) + body
            with self.lock:
                source = self.source
            if source is not None:
                source.emit("push-buffer", Gst.Buffer.new_wrapped(picture))
            slot += 1


server = GstRtspServer.RTSPServer(address="127.0.0.1", service=port)
factory = GstRtspServer.RTSPMediaFactory()
factory.set_launch(f"( {pipeline} )")
if "name=stamp" in pipeline:
    feeder = StampFeeder()
    factory.set_shared(True)
    factory.connect("media-configure",
                    lambda _, media: feeder.attach(media.get_element().get_by_name("stamp")))
if login:
    token = GstRtspServer.RTSPToken()
    token.set_string("media.factory.role", "viewer")
    auth = GstRtspServer.RTSPAuth()
    auth.add_basic(GstRtspServer.RTSPAuth.make_basic(*login), token)
    server.set_auth(auth)
    permissions = GstRtspServer.RTSPPermissions()
    for right in ("access", "construct"):
        permissions.add_permission_for_role("viewer", f"media.factory.{right}", True)
    factory.set_permissions(permissions)
server.get_mount_points().add_factory("/stream", factory)
if not server.attach(None):
    sys.exit(f"Cannot listen on port {port}")

print("ready", flush=True)
GLib.MainLoop().run()
