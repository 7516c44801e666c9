#!/usr/bin/env python3
"""An X display that goes away at a chosen moment: it passes every
connection made to display number FAKE on to the real X server at REAL, and
once the server has sent its CUT-th piece of data (counted over all
connections), it closes every connection and stops taking new ones, as a
server that dies there would. Each connection is first shut for reading, so
that a client's next write fails (EPIPE) without the end of the connection
being there to read, then closed a moment later, so that a client waiting
for an answer reads the end. CUT 0 does that to each connection as it is
taken. With CUT "count" it cuts
nothing and, on SIGTERM, prints how many pieces the server sent.

    cut-display.py REAL FAKE CUT

Prints "ready" once it listens.
"""
import os
import select
import time
import signal
import socket
import sys

real, fake, cut = sys.argv[1], sys.argv[2], sys.argv[3]
counting = cut == "count"
cut = 0 if counting else int(cut)
path = "/tmp/.X11-unix/X" + fake
lock = "/tmp/.X%s-lock" % fake

# The lock file keeps X servers started beside this one off the number.
try:
    fd = os.open(lock, os.O_WRONLY | os.O_CREAT | os.O_EXCL, 0o444)
except OSError:
    sys.exit(3)
os.write(fd, b"%10d\n" % os.getpid())
os.close(fd)
# Clients try the number's abstract socket before the file.
# Clients try the number's abstract socket before the file. A number taken
# meanwhile gives status 3.
listeners = []
try:
    for name in ("\0" + path, path):
        listener = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
        listener.bind(name)
        listener.listen(16)
        listeners.append(listener)
except OSError:
    os.unlink(lock)
    sys.exit(3)
sent = 0
peer = {}  # socket -> the socket its data goes to
servers = set()  # the connections to the real server


def leave(*_):
    for s in listeners + list(peer):
        try:
            s.close()
        except OSError:
            pass
    for name in (path, lock):
        try:
            os.unlink(name)
        except OSError:
            pass
    if counting:
        print(sent, flush=True)
    os._exit(0)


def shut(clients):
    for s in clients:
        try:
            s.shutdown(socket.SHUT_RD)
        except OSError:
            pass
    time.sleep(0.2)


signal.signal(signal.SIGTERM, leave)
print("ready", flush=True)


while True:
    readable, _, _ = select.select(listeners + list(peer), [], [])
    for s in readable:
        if s in listeners:
            client, _ = s.accept()
            if not counting and cut == 0:
                shut([client])
                client.close()
                continue
            server = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
            server.connect("/tmp/.X11-unix/X" + real)
            peer[client] = server
            peer[server] = client
            servers.add(server)
            continue
        if s not in peer:
            continue
        try:
            data = s.recv(65536)
        except OSError:
            data = b""
        other = peer[s]
        if not data:
            for t in (s, other):
                peer.pop(t, None)
                servers.discard(t)
                t.close()
            continue
        try:
            other.sendall(data)
        except OSError:
            pass
        if s in servers:
            sent += 1
            if not counting and sent >= cut:
                for listener in listeners:
                    listener.close()
                for name in (path, lock):
                    os.unlink(name)
                shut([t for t in peer if t not in servers])
                leave()
