"""A first-generation camera for the tests: threaded, stateful, and it logs every request.

It prints its port, then serves until it is killed. /__log gives the requests so far, one
"path?query" a line; /__set?script=S&status=N&delay_ms=M&body=B changes how a script answers
(status 0 puts the default back, -1 hangs up without an answer, -2 answers 200 with a body
that never ends); &drip_ms=D sends the answer one byte every D ms; &body_file=F answers with
the bytes of the file F. Script "*" stands for every
script that has no behaviour of its own. Idle connections are fine:
every connection has its thread.
"""
import base64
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
settings = {
    "id": "000DC5D0A1B2", "sys_ver": "11.37.2.49", "alias": "door", "upnp_enable": "1",
    "now": "1700000000", "tz": "-3600", "ntp_enable": "1", "ntp_svr": "time.nist.gov",
    "ftp_svr": "ftp.example", "ftp_port": "21", "ftp_user": "up", "ftp_pwd": "a;b",
    "ftp_dir": "/cam", "ftp_mode": "0", "ftp_upload_interval": "5",
    "ip": "192.168.1.20", "mask": "255.255.255.0", "gateway": "192.168.1.1",
    "dns": "192.168.1.1", "port": "81",
    "pppoe_enable": "0", "pppoe_user": "", "pppoe_pwd": "",
    "mail_svr": "smtp.example", "mail_port": "25", "mail_user": "", "mail_pwd": "",
    "mail_sender": "cam@example", "mail_receiver1": "a@example", "mail_receiver2": "",
    "mail_receiver3": "", "mail_receiver4": "", "mail_inet_ip": "0",
    "alarm_motion_armed": "1", "alarm_motion_sensitivity": "0", "alarm_input_armed": "0",
    "alarm_ioin_level": "0", "alarm_ioout_level": "0", "alarm_iolinkage": "0", "alarm_mail": "0",
    "alarm_upload_interval": "0", "alarm_schedule_enable": "1",
    "decoder_baud": "13",
    "wifi_enable": "1", "wifi_ssid": "home", "wifi_encrypt": "1", "wifi_mode": "0",
    "wifi_authtype": "0", "wifi_keyformat": "1", "wifi_defkey": "0", "wifi_wpa_psk": "",
    "wifi_key1": "", "wifi_key2": "abcde", "wifi_key2_bits": "0", "wifi_key3": "", "wifi_key4": "",
}
for day in ("sun", "mon", "tue", "wed", "thu", "fri", "sat"):
    for part in range(3):
        settings[f"alarm_schedule_{day}_{part}"] = "4294967295" if (day, part) == ("mon", 1) else "0"
misc = {"led_mode": "1", "ptz_center_onstart": "0", "ptz_auto_patrol_interval": "0",
        "ptz_auto_patrol_type": "3", "ptz_patrol_h_rounds": "100", "ptz_patrol_v_rounds": "100",
        "ptz_patrol_rate": "20", "ptz_patrol_up_rate": "100", "ptz_patrol_down_rate": "100",
        "ptz_patrol_left_rate": "100", "ptz_patrol_right_rate": "100"}
# What each set script's parameters are called in get_params.
SETTERS = {
    "set_network": ("", {}),
    "set_datetime": ("", {"ntp_server": "ntp_svr"}),
    "set_pppoe": ("pppoe_", {}),
    "set_mail": ("mail_", {"mail_inet_ip": "mail_inet_ip"}),
    "set_ftp": ("ftp_", {"upload_interval": "ftp_upload_interval"}),
    "set_alarm": ("alarm_", {}),
    "set_decoder": ("decoder_", {}),
    "set_alias": ("", {}),
    "set_upnp": ("upnp_", {}),
    "set_wifi": ("wifi_", {}),
}
LOGIN = {"user", "pwd", "cam_user", "cam_pwd"}
# What videostream.cgi shows, 25 times a second: a small green picture.
FRAME = base64.b64decode("/9j/4AAQSkZJRgABAQAAAQABAAD/2wBDAAYEBQYFBAYGBQYHBwYIChAKCgkJChQODwwQFxQYGBcUFhYaHSUfGhsjHBYWICwgIyYnKSopGR8tMC0oMCUoKSj/2wBDAQcHBwoIChMKChMoGhYaKCgoKCgoKCgoKCgoKCgoKCgoKCgoKCgoKCgoKCgoKCgoKCgoKCgoKCgoKCgoKCgoKCj/wAARCAAYACADASIAAhEBAxEB/8QAHwAAAQUBAQEBAQEAAAAAAAAAAAECAwQFBgcICQoL/8QAtRAAAgEDAwIEAwUFBAQAAAF9AQIDAAQRBRIhMUEGE1FhByJxFDKBkaEII0KxwRVS0fAkM2JyggkKFhcYGRolJicoKSo0NTY3ODk6Q0RFRkdISUpTVFVWV1hZWmNkZWZnaGlqc3R1dnd4eXqDhIWGh4iJipKTlJWWl5iZmqKjpKWmp6ipqrKztLW2t7i5usLDxMXGx8jJytLT1NXW19jZ2uHi4+Tl5ufo6erx8vP09fb3+Pn6/8QAHwEAAwEBAQEBAQEBAQAAAAAAAAECAwQFBgcICQoL/8QAtREAAgECBAQDBAcFBAQAAQJ3AAECAxEEBSExBhJBUQdhcRMiMoEIFEKRobHBCSMzUvAVYnLRChYkNOEl8RcYGRomJygpKjU2Nzg5OkNERUZHSElKU1RVVldYWVpjZGVmZ2hpanN0dXZ3eHl6goOEhYaHiImKkpOUlZaXmJmaoqOkpaanqKmqsrO0tba3uLm6wsPExcbHyMnK0tPU1dbX2Nna4uPk5ebn6Onq8vP09fb3+Pn6/9oADAMBAAIRAxEAPwDPooorzj4EKKKKACiiigAooooA/9k=")

# The second generation: one entry, XML answers.
image2 = {"brightness": "50", "contrast": "50", "hue": "50", "saturation": "50", "sharpness": "50",
          "isMirror": "0", "isFlip": "0"}
accounts2 = [["admin", "", 2], ["guest", "g", 0]]
ipinfo2 = {"isDHCP": "0", "ip": "192.168.1.30", "gate": "192.168.1.1", "mask": "255.255.255.0",
           "dns1": "192.168.1.1", "port": "88"}
motion2 = {"isEnable": "1", "linkage": "0", "snapInterval": "0", "sensitivity": "1",
           "triggerInterval": "0", **{f"schedule{n}": "0" for n in range(7)},
           **{f"area{n}": "1023" for n in range(10)}}
motion2["schedule0"] = str(1 << 47)
record2 = {"isEnableLocalAlarmRecord": "0", "localAlarmRecordSecs": "30"}
snap2 = {"snapPicQuality": "1", "saveLocation": "1"}
GROUPS2 = {"MotionDetectConfig": motion2, "LocalAlarmRecordConfig": record2, "SnapConfig": snap2}
SETTERS2 = {"setBrightness": "brightness", "setContrast": "constrast", "setHue": "hue",
            "setSaturation": "saturation", "setSharpness": "sharpness", "mirrorVideo": "isMirror",
            "flipVideo": "isFlip"}


def xml(result=0, **values):
    inner = "".join(f"<{k}>{v}</{k}>" for k, v in values.items())
    return 200, f"<CGI_Result>\n<result>{result}</result>{inner}\n</CGI_Result>\n"


def answer2(q):
    cmd = q.get("cmd", "")
    if cmd in ("getMainVideoStreamType", "getSubVideoStreamType"):
        return xml(streamType=0)
    if cmd == "getVideoStreamParam":
        return xml(resolution0=32, bitRate0=2097152)
    if cmd == "getImageSetting":
        return xml(**{k: image2[k] for k in ("brightness", "contrast", "hue", "saturation", "sharpness")})
    if cmd == "getMirrorAndFlipSetting":
        return xml(isMirror=image2["isMirror"], isFlip=image2["isFlip"])
    if cmd in SETTERS2:
        name = SETTERS2[cmd]
        if name not in q:
            return xml(-1)
        image2[name.replace("constrast", "contrast")] = q[name]
        return xml()
    if cmd == "getUserList":
        users2 = {f"usr{i}": f"{n}+{p}" for i, (n, _, p) in enumerate(accounts2, 1)}
        return xml(usrCnt=2000000000, **users2)
    if cmd == "getPassword":
        found = [a for a in accounts2 if a[0] == q.get("usrName")]
        return xml(password=found[0][1]) if found else xml(-1)
    if cmd == "addAccount":
        if any(a[0] == q.get("usrName") for a in accounts2):
            return xml(-1)
        accounts2.append([q["usrName"], q.get("usrPwd", ""), int(q.get("privilege", "0"))])
        return xml()
    if cmd == "delAccount":
        accounts2[:] = [a for a in accounts2 if a[0] != q.get("usrName")]
        return xml()
    if cmd == "changeUserNameAndPwdTogether":
        for a in accounts2:
            if a[0] == q.get("usrName") and a[1] == q.get("oldPwd"):
                a[0], a[1] = q["newUsrName"], q["newPwd"]
                return xml()
        return xml(-1)
    if cmd == "getIPInfo":
        return xml(**ipinfo2)
    if cmd == "setIpInfo":
        ipinfo2.update({k: v for k, v in q.items() if k in ipinfo2})
        return xml()
    if cmd == "getWifiList":
        return xml(totalCnt=2000000000, curCnt=2000000000, ap1="home+00:11:22:33:44:55+80+3",
                   ap2="cafe+66:77:88:99:aa:bb+40+4")
    if cmd == "getDevInfo":
        return xml(devName="door")
    if cmd == "getPTZSpeed":
        return xml(speed=2)
    for name, group in GROUPS2.items():
        if cmd == "get" + name:
            return xml(**group)
        if cmd == "set" + name:
            group.update({k: v for k, v in q.items() if k in group})
            return xml()
    if cmd == "getIOAlarmConfig":
        return xml(alarmLevel=1)
    if cmd == "GetMJStream":
        return xml(-1)
    if cmd.startswith("ptz") or cmd in ("setVideoStreamParam", "setSubStreamFormat", "resetImageSetting"):
        return xml()
    return xml(-1)
PARAMS = {"0": "resolution", "1": "brightness", "2": "contrast", "3": "mode", "5": "flip"}
RESOLUTIONS = {"2", "8", "32"}


def camera_params():
    return "".join(f"var {k}={v};\n" for k, v in state.items())


def params():
    lines = []
    for n, (name, pwd, pri) in enumerate(users, 1):
        lines.append(f"var user{n}_name='{name}';\nvar user{n}_pwd='{pwd}';\nvar user{n}_pri={pri};\n")
    return "".join(f"var {k}='{v}';\n" for k, v in settings.items()) + "".join(lines)


def answer(script, query):
    q = dict(urllib.parse.parse_qsl(query, keep_blank_values=True))
    if script == "cgi-bin/CGIProxy.fcgi":
        return answer2(q)
    if script == "camera_control":
        key = PARAMS.get(q.get("param", ""))
        if key is None or (key == "resolution" and q.get("value") not in RESOLUTIONS):
            return 200, "error: illegal params.\n"
        state[key] = q.get("value", "")
        return 200, "ok.\n"
    if script == "get_status":
        return 200, f"var id='{settings['id']}';\nvar sys_ver='{settings['sys_ver']}';\n"
    if script == "":
        return 200, "<html><head><title>Camera</title></head></html>"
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
    if script == "get_wifi_scan_result":
        return 200, ("var ap_number=2000000000;\nvar ap_ssid[0]='home';\nvar ap_security[0]=1;\n"
                     "var ap_mode[0]=0;\nvar ap_ssid[1]='cafe';\nvar ap_security[1]=4;\n")
    if script == "get_misc":
        return 200, "".join(f"var {k}={v};\n" for k, v in misc.items())
    if script == "set_misc":
        misc.update({k: v for k, v in q.items() if k in misc})
        return 200, "ok.\n"
    if script in SETTERS:
        prefix, names = SETTERS[script]
        login = {"cam_user", "cam_pwd"} if script in ("set_pppoe", "set_mail", "set_ftp") else {"user", "pwd"}
        for name, value in q.items():
            if name in login:
                continue
            settings[names.get(name, prefix + name)] = value
        if script == "set_network" and "ip" not in q:
            settings["ip"] = ""
        return 200, "ok.\n"
    if script == "videostream":
        return 200, ""
    if script in ("decoder_control", "reboot", "restore_factory", "wifi_scan", "upgrade_firmware",
                  "nphControlCamera"):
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
        if script == "cgi-bin/CGIProxy.fcgi":
            cmd = dict(urllib.parse.parse_qsl(url.query)).get("cmd", "")
            how_key = "cmd:" + cmd
        else:
            how_key = script
        if script == "__log":
            with lock:
                return self.reply(200, "".join(line + "\n" for line in log))
        if script == "__set":
            q = dict(urllib.parse.parse_qsl(url.query, keep_blank_values=True))
            with lock:
                behaviour[q["script"]] = {"status": int(q.get("status", "0")),
                                          "delay_ms": int(q.get("delay_ms", "0")),
                                          "drip_ms": int(q.get("drip_ms", "0")),
                                          "body": q.get("body"),
                                          "body_file": q.get("body_file")}
            return self.reply(200, "ok\n")
        with lock:
            log.append(self.path.lstrip("/"))
            how = dict(behaviour.get(how_key, behaviour.get("*", {})))
        if how.get("delay_ms"):
            time.sleep(how["delay_ms"] / 1000)
        if how.get("status") == -1:
            self.close_connection = True
            return
        if how.get("status") == -2:
            return self.endless()
        if how.get("status"):
            status, body = how["status"], f"<html><body>{how['status']} Error</body></html>"
        else:
            with lock:
                status, body = answer(script, url.query)
        if how.get("body_file"):
            with open(how["body_file"], "rb") as answer_file:
                body = answer_file.read().decode("latin-1")
        if how.get("body") is not None or how.get("body_file"):
            body = how["body"] if how.get("body") is not None else body
            if not how.get("status"):
                status = 200  # a body of its own is an answer
        if status < 0:
            return self.endless()
        if script == "videostream" and status == 200:
            return self.stream()
        self.reply(status, body, how.get("drip_ms", 0))

    def reply(self, status, body, drip_ms=0):
        data = body.encode()
        self.send_response(status)
        self.send_header("Content-Type", "text/plain")
        self.send_header("Content-Length", str(len(data)))
        self.end_headers()
        if not drip_ms:
            return self.wfile.write(data)
        try:
            for i in range(len(data)):
                self.wfile.write(data[i:i + 1])
                self.wfile.flush()
                time.sleep(drip_ms / 1000)
        except OSError:
            pass

    def stream(self):
        self.send_response(200)
        self.send_header("Content-Type", "multipart/x-mixed-replace;boundary=frame")
        self.end_headers()
        try:
            while True:
                self.wfile.write(b"--frame\r\nContent-Type: image/jpeg\r\nContent-Length: %d\r\n\r\n"
                                 % len(FRAME) + FRAME + b"\r\n")
                self.wfile.flush()
                time.sleep(0.04)
        except OSError:
            pass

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
