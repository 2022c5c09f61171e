#!/usr/bin/env python3
"""Looks at the X server that DISPLAY names, through Xlib itself:

  x_state.py held            prints the keys (by keycode) and buttons held down, one a line
  x_state.py reconnect <n>   n times, the only client leaves and another comes at once;
                             prints how many of those were turned away
"""
import ctypes
import ctypes.util
import sys
import time

xlib = ctypes.CDLL(ctypes.util.find_library("X11") or "libX11.so.6")
xlib.XOpenDisplay.restype = ctypes.c_void_p
xlib.XOpenDisplay.argtypes = [ctypes.c_char_p]
xlib.XCloseDisplay.argtypes = [ctypes.c_void_p]
xlib.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
xlib.XDefaultRootWindow.restype = ctypes.c_ulong
xlib.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
xlib.XQueryKeymap.argtypes = [ctypes.c_void_p, ctypes.c_char * 32]
xlib.XQueryPointer.argtypes = [ctypes.c_void_p, ctypes.c_ulong] + [ctypes.c_void_p] * 7


def open_display():
    display = xlib.XOpenDisplay(None)
    if not display:
        sys.exit("no X server answers on DISPLAY")
    return display


def held(display):
    keys = (ctypes.c_char * 32)()
    xlib.XQueryKeymap(display, keys)
    found = ["key %d" % (byte * 8 + bit)
             for byte, value in enumerate(keys.raw) for bit in range(8) if value & (1 << bit)]
    ulong, cint, mask = ctypes.c_ulong(), ctypes.c_int(), ctypes.c_uint()
    xlib.XQueryPointer(display, xlib.XDefaultRootWindow(display), ctypes.byref(ulong), ctypes.byref(ulong),
                       ctypes.byref(cint), ctypes.byref(cint), ctypes.byref(cint), ctypes.byref(cint),
                       ctypes.byref(mask))
    found += ["button %d" % b for b in range(1, 6) if mask.value & (1 << (7 + b))]
    return found


def reconnect(rounds):
    turned_away = 0
    display = open_display()
    for _ in range(rounds):
        xlib.XSync(display, 0)
        xlib.XCloseDisplay(display)
        display = xlib.XOpenDisplay(None)
        turned_away += 0 if display else 1
        deadline = time.monotonic() + 60
        while not display:
            if time.monotonic() > deadline:
                sys.exit("the X server on DISPLAY stopped answering")
            display = xlib.XOpenDisplay(None)
    xlib.XCloseDisplay(display)
    return turned_away


if __name__ == "__main__":
    if sys.argv[1:2] == ["held"]:
        display = open_display()
        for line in held(display):
            print(line)
        xlib.XCloseDisplay(display)
    elif sys.argv[1:2] == ["reconnect"] and len(sys.argv) == 3:
        print(reconnect(int(sys.argv[2])))
    else:
        sys.exit(__doc__)
