"""A first-generation camera for the tests: threaded, stateful, and it logs every request.

It prints its port, then serves until it is killed. /__log gives the requests so far, one
"path?query" a line; /__set?script=S&status=N&delay_ms=M&body=B changes how a script answers
(status 0 puts the default back). Idle connections are fine: every connection has its thread.
"""
import sys
import threading
import time
import urllib.parse
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer

lock = threading.Lock()
log = []
behaviour = {}  # script -> dict(status, delay_ms, body)
state = {
    "brightness": "96", "contrast": "4", "mode": "0", "flip": "0", "resolution": "8",
}
users = [("admin", "", 2)] + [("", "", 0)] * 7
PARAMS = {"0": "resolution", "1": "brightness", "2": "contrast", "3": "mode", "5": "flip"}
RESOLUTIONS = {"2", "8", "32"}


def camera_params():
    return "".join(f"var {k}={v};\n" for k, v in state.items())


def params():
    lines = []
    for n, (name, pwd, pri) in enumerate(users, 1):
        lines.append(f"var user{n}_name='{name}';\nvar user{n}_pwd='{pwd}';\nvar user{n}_pri={pri};\n")
    return "var id='000DC5D0A1B2';\nvar sys_ver='11.37.2.49';\n" + "".join(lines)


def answer(script, query):
    q = dict(urllib.parse.parse_qsl(query, keep_blank_values=True))
    if script == "camera_control":
        key = PARAMS.get(q.get("param", ""))
        if key is None or (key == "resolution" and q.get("value") not in RESOLUTIONS):
            return 200, "error: illegal params.\n"
        state[key] = q.get("value", "")
        return 200, "ok.\n"
    if script == "get_camera_params":
        return 200, camera_params()
    if script == "get_params":
        return 200, params()
    if script == "set_users":
        slots = []
        for n in range(1, 9):
            if f"user{n}" not in q:
                break
            slots.append((q[f"user{n}"], q.get(f"pwd{n}", ""), int(q.get(f"pri{n}", "0") or 0)))
        users[:] = slots + [("", "", 0)] * (8 - len(slots))
        return 200, "ok.\n"
    if script in ("decoder_control", "reboot", "restore_factory", "wifi_scan", "set_alias"):
        return 200, "ok.\n"
    if script == "get_log":
        return 200, "var log='camera started';\n"
    if script == "backup_params":
        return 200, "BACKUP" + params()
    if script == "endless":
        return -1, ""
    return 404, "<html><body>404 Not Found</body></html>"


class Handler(BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, *args):
        pass

    def do_GET(self):
        url = urllib.parse.urlsplit(self.path)
        script = url.path.strip("/").removesuffix(".cgi")
        if script == "__log":
            with lock:
                return self.reply(200, "".join(line + "\n" for line in log))
        if script == "__set":
            q = dict(urllib.parse.parse_qsl(url.query, keep_blank_values=True))
            with lock:
                behaviour[q["script"]] = {"status": int(q.get("status", "0")),
                                          "delay_ms": int(q.get("delay_ms", "0")),
                                          "body": q.get("body")}
            return self.reply(200, "ok\n")
        with lock:
            log.append(self.path.lstrip("/"))
            how = dict(behaviour.get(script, {}))
        if how.get("delay_ms"):
            time.sleep(how["delay_ms"] / 1000)
        if how.get("status"):
            status, body = how["status"], f"<html><body>{how['status']} Error</body></html>"
        else:
            with lock:
                status, body = answer(script, url.query)
        if how.get("body") is not None:
            body = how["body"]
        if status < 0:
            return self.endless()
        self.reply(status, body)

    def reply(self, status, body):
        data = body.encode()
        self.send_response(status)
        self.send_header("Content-Type", "text/plain")
        self.send_header("Content-Length", str(len(data)))
        self.end_headers()
        self.wfile.write(data)

    def endless(self):
        self.send_response(200)
        self.send_header("Content-Type", "text/plain")
        self.end_headers()
        try:
            while True:
                self.wfile.write(b"x" * 65536)
        except OSError:
            pass


class Server(ThreadingHTTPServer):
    daemon_threads = True

    def handle_error(self, request, client_address):
        pass  # a client that hangs up is no fault


server = Server(("127.0.0.1", int(sys.argv[1])), Handler)
print(server.server_address[1], flush=True)
server.serve_forever()
