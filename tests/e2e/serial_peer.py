#!/usr/bin/env python3
"""Plays the device at the far end of the serial monitor's port.

Makes a pseudo-terminal, links ROOT/dev/ttyS0 to it and then, until
ROOT/peer.stop appears: appends everything the program sends to
ROOT/peer.in, and writes the contents of ROOT/peer.out to the port
whenever that file appears (removing it).
"""
import os
import select
import sys
import time

root = sys.argv[1]
master, slave = os.openpty()
os.makedirs(os.path.join(root, "dev"), exist_ok=True)
link = os.path.join(root, "dev", "ttyS0")
if os.path.lexists(link):
    os.remove(link)
os.symlink(os.ttyname(slave), link)
received = os.path.join(root, "peer.in")
outbox = os.path.join(root, "peer.out")
stop = os.path.join(root, "peer.stop")
open(received, "wb").close()
# The slave stays open here too, so the master never reads end of file
# while the program has the port closed.
while not os.path.exists(stop):
    ready, _, _ = select.select([master], [], [], 0.05)
    if ready:
        data = os.read(master, 4096)
        with open(received, "ab") as f:
            f.write(data)
    if os.path.exists(outbox):
        with open(outbox, "rb") as f:
            data = f.read()
        os.remove(outbox)
        os.write(master, data)
