"""The hostile peer of the listener's limit, run by run_peer.py."""
import resource, select

from peer import *  # noqa: F401,F403


def flood():
    """Opens more silent connections than a listener serves, while a client behaves: pushing when
    sys.argv[2] is "push", else polling."""
    resource.setrlimit(resource.RLIMIT_NOFILE, (resource.getrlimit(resource.RLIMIT_NOFILE)[1],) * 2)
    pushes = sys.argv[2] == "push"
    good = connect()
    got = []
    def behave():
        if pushes:
            good.send(KEEP_ALIVE)
        elif (answer := good.poll(b"UDGET")):
            got.append(answer[2].payload)
    behave()
    good.send(packet(USER, b"before", sender=ALICE)) if pushes else None
    flood = []
    for count in range(1100):
        flood.append(socket.create_connection(("127.0.0.1", port())))
        if count % 50 == 0:
            behave()  # a slow build may take longer than a time-out over the flood
    say("open")
    open_ = {link.fileno(): link for link in flood}
    poller = select.poll()
    for link in flood:
        poller.register(link, select.POLLIN)
    def closed(patience):
        for fd, _ in poller.poll(patience * 1000):
            poller.unregister(fd)
            del open_[fd]
    deadline = time.time() + 20
    while len(open_) > 1024 - 1 and time.time() < deadline:
        closed(0.2)
        behave()
    say("refused", 1100 - len(open_))
    deadline = time.time() + 60
    while open_ and time.time() < deadline:
        closed(0.2)
        behave()
    say("silent ones closed", len(open_))
    if pushes:
        good.send(packet(USER, b"after", sender=ALICE))
    else:
        deadline = time.time() + 20
        while b"after" not in got and time.time() < deadline:
            behave()
            time.sleep(0.05)
        assert b"after" in got, got
    say("done")
