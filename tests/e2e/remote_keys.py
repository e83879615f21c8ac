#!/usr/bin/env python3
"""A keyboard for a compositor that has none: mutter's remote-desktop
session (its D-Bus interface org.gnome.Mutter.RemoteDesktop) gives a
virtual keyboard whose keys go to the focused window, as a person's would.

    remote_keys.py < commands

Reads one command a line and answers each with "done" (or "error: ..."):

    keys alt+F4 Return    key presses, "+" joining those held together
    type 7*6              the text's characters, one key each

The session lives as long as this process: mutter ends it when its client
goes, so the test keeps this process running and talks to it through a pipe.
"""

import sys

import dbus

BUS_NAME = "org.gnome.Mutter.RemoteDesktop"
SESSION = "org.gnome.Mutter.RemoteDesktop.Session"

# X keysyms of the named keys; a single character stands for its own
# Latin-1 keysym.
NAMED = {
    "alt": 0xFFE9,
    "ctrl": 0xFFE3,
    "shift": 0xFFE1,
    "Return": 0xFF0D,
    "Escape": 0xFF1B,
    "F4": 0xFFC1,
}


def keysym(name):
    if name in NAMED:
        return NAMED[name]
    if len(name) == 1 and " " <= name <= "~":
        return ord(name)
    raise ValueError("unknown key " + name)


def main():
    bus = dbus.SessionBus()
    desktop = bus.get_object(BUS_NAME, "/org/gnome/Mutter/RemoteDesktop")
    path = desktop.CreateSession(dbus_interface="org.gnome.Mutter.RemoteDesktop")
    session = dbus.Interface(bus.get_object(BUS_NAME, path), SESSION)
    session.Start()

    def press(sym, down):
        session.NotifyKeyboardKeysym(dbus.UInt32(sym), dbus.Boolean(down))

    for line in sys.stdin:
        words = line.split(None, 1)
        try:
            if not words:
                continue
            if words[0] == "keys":
                for chord in words[1].split():
                    syms = [keysym(k) for k in chord.split("+")]
                    for sym in syms:
                        press(sym, True)
                    for sym in reversed(syms):
                        press(sym, False)
            elif words[0] == "type":
                for ch in words[1].rstrip("\n"):
                    press(keysym(ch), True)
                    press(keysym(ch), False)
            else:
                raise ValueError("unknown command " + words[0])
            print("done", flush=True)
        except (ValueError, IndexError, dbus.DBusException) as error:
            print("error: %s" % error, flush=True)
    session.Stop()


if __name__ == "__main__":
    main()
