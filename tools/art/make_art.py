#!/usr/bin/env python3
"""Draws the terminal window's artwork as SVG files.

Writes, relative to the repository root:
  src/art/menu/01.svg .. 63.svg     menu entry pictures (numbered as the
                                        modem unit numbers them)
  src/art/softkey/01.svg .. 12.svg  soft key pictures
  src/art/logo.svg                  maker's wordmark
  src/art/appicon.svg               application icon
  src/art/artwork.qrc               the resource file listing them by alias

The SVG files are committed; run this again only to change the drawings:
    python3 tools/art/make_art.py

Style: 48 x 48 grid, round-capped strokes of width 3 in ink blue, flat fills
from a small palette; menu pictures sit on a light rounded tile, soft key
pictures have no tile. No lettering inside icons.
"""

import math
import os

INK = "#24364f"
TEAL = "#2a9d8f"
AMBER = "#e9a23b"
RED = "#d0573f"
WHITE = "#ffffff"
TILE = "#e6edf4"
PALE_TEAL = "#cfe9e5"


def attrs(stroke=INK, fill="none", width=3):
    s = f'fill="{fill}"'
    if stroke:
        s += f' stroke="{stroke}" stroke-width="{width}" stroke-linecap="round" stroke-linejoin="round"'
    return s


def line(x1, y1, x2, y2, stroke=INK, width=3):
    return f'<line x1="{x1}" y1="{y1}" x2="{x2}" y2="{y2}" {attrs(stroke, "none", width)}/>'


def path(d, fill="none", stroke=INK, width=3):
    return f'<path d="{d}" {attrs(stroke, fill, width)}/>'


def circle(cx, cy, r, fill="none", stroke=INK, width=3):
    return f'<circle cx="{cx}" cy="{cy}" r="{r}" {attrs(stroke, fill, width)}/>'


def rect(x, y, w, h, rx=0, fill="none", stroke=INK, width=3):
    return f'<rect x="{x}" y="{y}" width="{w}" height="{h}" rx="{rx}" {attrs(stroke, fill, width)}/>'


def poly(points, fill="none", stroke=INK, width=3):
    pts = " ".join(f"{x:g},{y:g}" for x, y in points)
    return f'<polygon points="{pts}" {attrs(stroke, fill, width)}/>'


def group(transform, *parts):
    return f'<g transform="{transform}">' + "".join(parts) + "</g>"


def arrow_head(x, y, angle_deg, size=6, stroke=INK, width=3):
    """Two strokes meeting at (x, y), the arrow pointing along angle_deg."""
    a = math.radians(angle_deg)
    out = []
    for side in (140, -140):
        b = a + math.radians(side)
        out.append(line(x, y, round(x + size * math.cos(b), 2), round(y + size * math.sin(b), 2), stroke, width))
    return "".join(out)


def arc_path(cx, cy, r, start_deg, end_deg):
    """An arc clockwise on screen from start_deg to end_deg (0 = right, 90 = down)."""
    a0, a1 = math.radians(start_deg), math.radians(end_deg)
    x0, y0 = cx + r * math.cos(a0), cy + r * math.sin(a0)
    x1, y1 = cx + r * math.cos(a1), cy + r * math.sin(a1)
    large = 1 if (end_deg - start_deg) % 360 > 180 else 0
    return f"M{x0:.2f} {y0:.2f} A{r} {r} 0 {large} 1 {x1:.2f} {y1:.2f}"


def star_points(cx, cy, outer, inner, n=5):
    pts = []
    for i in range(2 * n):
        r = outer if i % 2 == 0 else inner
        a = math.radians(-90 + i * 180 / n)
        pts.append((round(cx + r * math.cos(a), 2), round(cy + r * math.sin(a), 2)))
    return pts


def gear_points(cx, cy, outer, inner, teeth=8):
    pts = []
    step = 360 / teeth
    for i in range(teeth):
        base = -90 + i * step
        for off, r in ((-step * 0.22, outer), (step * 0.22, outer), (step * 0.30, inner), (step * 0.70, inner)):
            a = math.radians(base + off)
            pts.append((round(cx + r * math.cos(a), 2), round(cy + r * math.sin(a), 2)))
    return pts


# --- glyphs ---------------------------------------------------------------

def dish():
    return (path("M12 13 A15 15 0 0 0 33 34 Z", fill=WHITE)
            + line(22.5, 23.5, 31, 15) + circle(32, 14, 2.5, fill=AMBER)
            + line(20, 31, 16, 39) + line(11, 39, 25, 39))


def satellite():
    body = (rect(19, 19, 10, 10, 1.5, fill=WHITE)
            + rect(4, 19.5, 11, 9, 1, fill=TEAL) + rect(33, 19.5, 11, 9, 1, fill=TEAL)
            + line(15, 24, 19, 24) + line(29, 24, 33, 24))
    waves = path(arc_path(24, 24, 11, 25, 65), stroke=AMBER) + path(arc_path(24, 24, 17, 28, 62), stroke=AMBER)
    return group("rotate(-45 24 24)", body) + waves


def key():
    return (circle(15, 24, 6.5, fill=AMBER) + circle(15, 24, 2, fill=WHITE, width=2)
            + line(21.5, 24, 39, 24) + line(34, 24, 34, 31) + line(39, 24, 39, 30))


def connect():
    return (rect(9, 17, 12, 14, 3, fill=TEAL) + line(21, 20.5, 27, 20.5) + line(21, 27.5, 27, 27.5)
            + line(4, 24, 9, 24) + rect(29, 16, 11, 16, 3, fill=WHITE) + line(40, 24, 44, 24))


def phone():
    return path("M15 10 h5 l3 8 l-4 3.5 a17 17 0 0 0 8 8 l3.5 -4 l8 3 v5 a3 3 0 0 1 -3 3 "
                "A25 25 0 0 1 12 13 a3 3 0 0 1 3 -3 z", fill=TEAL)


def traffic():
    return (line(17, 37, 17, 12, TEAL) + arrow_head(17, 12, -90, 7, TEAL)
            + line(31, 11, 31, 36, AMBER) + arrow_head(31, 36, 90, 7, AMBER))


def money():
    return (rect(7, 14, 34, 20, 3, fill=PALE_TEAL) + circle(24, 24, 5.5, fill=AMBER)
            + circle(13, 24, 1.2, fill=INK, width=1.5) + circle(35, 24, 1.2, fill=INK, width=1.5))


def sliders():
    return (line(11, 15, 37, 15) + line(11, 24, 37, 24) + line(11, 33, 37, 33)
            + circle(18, 15, 3.5, fill=AMBER) + circle(31, 24, 3.5, fill=TEAL) + circle(22, 33, 3.5, fill=WHITE))


def clock():
    return (circle(24, 24, 15, fill=WHITE) + line(24, 24, 24, 14) + line(24, 24, 31, 28)
            + circle(24, 24, 1.5, fill=AMBER, stroke=AMBER))


def listing():
    out = ""
    for y, c in ((14, TEAL), (24, AMBER), (34, TEAL)):
        out += circle(12.5, y, 2.5, fill=c, stroke=c, width=1) + line(19, y, 37, y)
    return out


def gear():
    return poly(gear_points(24, 24, 16, 12), fill=TEAL, width=2.5) + circle(24, 24, 5, fill=WHITE)


def signal():
    out = ""
    for i, (h, c) in enumerate(((7, TEAL), (12, TEAL), (17, TEAL), (22, WHITE))):
        out += rect(9 + 8 * i, 37 - h, 5, h, 1, fill=c, width=2.5)
    return out


def globe():
    return (circle(24, 24, 15, fill=PALE_TEAL) + path("M24 9 a7 15 0 0 0 0 30 a7 15 0 0 0 0 -30", width=2.5)
            + line(9, 24, 39, 24, width=2.5) + path("M11.5 16 h25 M11.5 32 h25", width=2.5))


def pin():
    return (path("M24 41 C19 34 12 27 12 20 A12 12 0 0 1 36 20 C36 27 29 34 24 41 Z", fill=RED)
            + circle(24, 20, 4.5, fill=WHITE))


def compass():
    return (circle(24, 24, 16, fill=WHITE) + poly([(24, 11), (28.5, 24), (19.5, 24)], fill=RED, width=2)
            + poly([(24, 37), (28.5, 24), (19.5, 24)], fill=WHITE, width=2))


def ship():
    return (rect(21, 10, 5, 8, 1, fill=AMBER) + rect(15, 18, 17, 9, 1.5, fill=WHITE)
            + poly([(7, 27), (41, 27), (35, 37), (13, 37)], fill=INK)
            + path("M6 41 q3 -2 6 0 t6 0 t6 0 t6 0 t6 0 t6 0", stroke=TEAL, width=2))


def plane():
    return poly([(24, 6), (27, 11), (27, 19), (41, 28), (41, 32), (27, 27), (27, 35), (31, 38), (31, 41),
                 (24, 39), (17, 41), (17, 38), (21, 35), (21, 27), (7, 32), (7, 28), (21, 19), (21, 11)],
                fill=TEAL, width=2)


def truck():
    return (rect(5, 14, 23, 18, 2, fill=TEAL) + path("M28 19 h8 l6 7 v6 h-14 z", fill=WHITE)
            + circle(13, 34, 3.5, fill=INK) + circle(35, 34, 3.5, fill=INK))


def mast():
    return (line(24, 21, 17, 41) + line(24, 21, 31, 41) + line(20.5, 31, 27.5, 31) + line(18.5, 37, 29.5, 37)
            + circle(24, 17, 3, fill=AMBER)
            + path(arc_path(24, 17, 7, 200, 250), stroke=TEAL) + path(arc_path(24, 17, 7, 290, 340), stroke=TEAL)
            + path(arc_path(24, 17, 12, 205, 245), stroke=TEAL) + path(arc_path(24, 17, 12, 295, 335), stroke=TEAL))


def waves():
    return (path(arc_path(24, 36, 24, 225, 315), stroke=TEAL) + path(arc_path(24, 36, 16, 225, 315), stroke=TEAL)
            + path(arc_path(24, 36, 8, 225, 315), stroke=TEAL) + circle(24, 36, 2.5, fill=AMBER, stroke=AMBER))


def network():
    return (line(24, 13, 12, 34) + line(24, 13, 36, 34) + line(12, 34, 36, 34)
            + circle(24, 12, 5, fill=AMBER) + circle(12, 35, 5, fill=TEAL) + circle(36, 35, 5, fill=TEAL))


def ethernet():
    return (rect(8, 11, 32, 26, 3, fill=WHITE) + path("M15 32 v-9 h4 v-4 h10 v4 h4 v9 z", fill=TEAL, width=2.5)
            + line(20, 28, 20, 32, WHITE, 1.5) + line(24, 28, 24, 32, WHITE, 1.5) + line(28, 28, 28, 32, WHITE, 1.5))


def usb():
    return (line(24, 12, 24, 36) + poly([(24, 6), (28, 12), (20, 12)], fill=INK, width=2)
            + path("M24 31 L15 25 V20") + rect(12.5, 16, 5, 5, 0.5, fill=TEAL, width=2)
            + path("M24 27 L33 21 V17") + circle(33, 15, 2.8, fill=AMBER, width=2)
            + circle(24, 38.5, 3.5, fill=INK))


def sim():
    return (path("M15 7 h13 l8 8 v24 a2 2 0 0 1 -2 2 h-19 a2 2 0 0 1 -2 -2 v-30 a2 2 0 0 1 2 -2 z", fill=WHITE)
            + rect(18, 22, 12, 13, 2, fill=AMBER, width=2) + line(18, 28.5, 30, 28.5, width=1.5)
            + line(24, 22, 24, 35, width=1.5))


def fax():
    return (rect(15, 7, 16, 14, 1, fill=WHITE) + line(19, 12, 27, 12, width=2) + line(19, 16, 25, 16, width=2)
            + rect(7, 20, 34, 18, 3, fill=TEAL)
            + "".join(circle(30 + 5 * (i % 2), 26 + 5 * (i // 2), 1.2, fill=WHITE, stroke=WHITE, width=1)
                      for i in range(4))
            + rect(11, 25, 12, 8, 1, fill=WHITE, width=2))


def printer():
    return (rect(14, 8, 20, 10, 1, fill=WHITE) + rect(7, 18, 34, 14, 3, fill=PALE_TEAL)
            + rect(14, 27, 20, 13, 1, fill=WHITE) + line(18, 32, 30, 32, width=2) + line(18, 36, 26, 36, width=2)
            + circle(35, 23, 1.5, fill=AMBER, stroke=AMBER, width=1))


def mail():
    return rect(7, 12, 34, 24, 2.5, fill=WHITE) + path("M8 14 L24 27 L40 14")


def inbox():
    return (path("M7 27 L13 11 H35 L41 27 V37 H7 Z", fill=WHITE)
            + path("M7 27 H16 L19 31 H29 L32 27 H41", fill="none") + line(24, 15, 24, 23, TEAL)
            + arrow_head(24, 23, 90, 4.5, TEAL))


def chat():
    return (path("M10 10 H38 a3 3 0 0 1 3 3 V30 a3 3 0 0 1 -3 3 H21 L13 40 V33 H10 a3 3 0 0 1 -3 -3 V13 "
                 "a3 3 0 0 1 3 -3 Z", fill=PALE_TEAL)
            + "".join(circle(x, 21.5, 1.5, fill=INK, stroke=INK, width=1) for x in (17, 24, 31)))


def address_book():
    return (rect(11, 7, 25, 34, 2.5, fill=TEAL) + line(15, 7, 15, 41, WHITE, 2)
            + circle(25.5, 19, 4, fill=WHITE, stroke=WHITE, width=1) + path("M18 32 a7.5 6 0 0 1 15 0 z", fill=WHITE, stroke=WHITE, width=1)
            + line(39, 13, 39, 18, AMBER) + line(39, 24, 39, 29, AMBER))


def user():
    return circle(24, 16, 7, fill=AMBER) + path("M10 40 a14 12 0 0 1 28 0 z", fill=TEAL)


def users():
    return (circle(31, 15, 5.5, fill=WHITE) + path("M22 36 a10 9.5 0 0 1 20 0 z", fill=WHITE)
            + circle(18, 18, 6.5, fill=AMBER) + path("M5 41 a13 11 0 0 1 26 0 z", fill=TEAL))


def lock():
    return (path("M16 22 V16 a8 8 0 0 1 16 0 V22") + rect(11, 21, 26, 19, 3, fill=AMBER)
            + circle(24, 29, 2.5, fill=INK, width=1.5) + line(24, 30, 24, 34, width=2.5))


def unlock():
    return (path("M16 22 V16 a8 8 0 0 1 15.5 -3") + rect(11, 21, 26, 19, 3, fill=PALE_TEAL)
            + circle(24, 29, 2.5, fill=INK, width=1.5) + line(24, 30, 24, 34, width=2.5))


def shield():
    return (path("M24 7 L39 12 V23 C39 32 32 38 24 42 C16 38 9 32 9 23 V12 Z", fill=TEAL)
            + path("M17 24 L22 29 L31 19", stroke=WHITE))


def thermometer():
    return (path("M20 29 V11 a4 4 0 0 1 8 0 V29", fill=WHITE) + circle(24, 34, 6.5, fill=RED)
            + line(24, 29, 24, 17, RED, 3) + line(31, 13, 34, 13, width=2) + line(31, 19, 34, 19, width=2)
            + line(31, 25, 34, 25, width=2))


def battery():
    return (rect(6, 15, 31, 18, 3, fill=WHITE) + rect(37, 20.5, 4.5, 7, 1, fill=INK, width=2)
            + "".join(rect(10 + 8 * i, 19, 6, 10, 1, fill=TEAL, stroke=None) for i in range(3)))


def power():
    return path(arc_path(24, 25, 14, 300, 240), stroke=RED) + line(24, 7, 24, 23, RED)


def bolt():
    return poly([(28, 5), (12, 27), (23, 27), (19, 43), (36, 19), (25, 19)], fill=AMBER, width=2.5)


def speaker():
    return (poly([(8, 19), (15, 19), (24, 11), (24, 37), (15, 29), (8, 29)], fill=INK, width=2.5)
            + path(arc_path(24, 24, 7, -45, 45), stroke=TEAL) + path(arc_path(24, 24, 13, -50, 50), stroke=TEAL))


def mic():
    return (rect(18.5, 6, 11, 20, 5.5, fill=TEAL) + path("M13 21 a11 11 0 0 0 22 0")
            + line(24, 32, 24, 39) + line(17, 40, 31, 40))


def bell():
    return (path("M12 33 C15 29 14 25 14 20 a10 10 0 0 1 20 0 C34 25 33 29 36 33 Z", fill=AMBER)
            + path("M20 37 a4 4 0 0 0 8 0", fill=INK) + line(24, 7, 24, 10))


def calendar():
    cells = ""
    for r in range(2):
        for c in range(4):
            fill = AMBER if (r, c) == (1, 2) else PALE_TEAL
            cells += rect(12.5 + c * 6.2, 24 + r * 6.5, 4.5, 4.5, 0.5, fill=fill, stroke=None)
    return (rect(8, 11, 32, 29, 3, fill=WHITE) + rect(8, 11, 32, 9, 3, fill=TEAL)
            + line(16, 7, 16, 14) + line(32, 7, 32, 14) + cells)


def hourglass():
    return (line(13, 7, 35, 7) + line(13, 41, 35, 41)
            + path("M15 7 C15 17 22 20 22 24 C22 28 15 31 15 41 H33 C33 31 26 28 26 24 C26 20 33 17 33 7 Z",
                   fill=WHITE)
            + poly([(17.5, 39), (30.5, 39), (24, 31)], fill=AMBER, stroke=None)
            + poly([(19, 14), (29, 14), (24, 20)], fill=AMBER, stroke=None))


def chart():
    return (path("M8 8 V40 H41") + rect(13, 26, 6, 11, 1, fill=TEAL, width=2)
            + rect(22, 17, 6, 20, 1, fill=AMBER, width=2) + rect(31, 22, 6, 15, 1, fill=TEAL, width=2))


def history():
    return (path(arc_path(25, 24, 14, 200, 150)) + arrow_head(11.8, 19.2, 110, 6)
            + line(25, 24, 25, 16, TEAL) + line(25, 24, 31, 27, TEAL))


def refresh():
    return (path(arc_path(24, 24, 13, 200, 340), stroke=TEAL) + arrow_head(36.2, 19.6, 70, 6, TEAL)
            + path(arc_path(24, 24, 13, 20, 160), stroke=AMBER) + arrow_head(11.8, 28.4, 250, 6, AMBER))


def tray():
    return path("M8 30 V38 a2 2 0 0 0 2 2 H38 a2 2 0 0 0 2 -2 V30")


def download():
    return tray() + line(24, 7, 24, 31, TEAL) + arrow_head(24, 31, 90, 8, TEAL)


def upload():
    return tray() + line(24, 32, 24, 8, AMBER) + arrow_head(24, 8, -90, 8, AMBER)


def folder():
    return (path("M7 13 a2 2 0 0 1 2 -2 H19 L23 15 H39 a2 2 0 0 1 2 2 V37 a2 2 0 0 1 -2 2 H9 a2 2 0 0 1 -2 -2 Z",
                 fill=AMBER) + line(7, 20, 41, 20, width=2.5))


def document():
    return (path("M12 6 H29 L37 14 V40 a2 2 0 0 1 -2 2 H13 a2 2 0 0 1 -2 -2 V8 a2 2 0 0 1 2 -2 Z", fill=WHITE)
            + path("M29 6 V14 H37", width=2.5) + line(16, 22, 32, 22, TEAL, 2.5) + line(16, 28, 32, 28, TEAL, 2.5)
            + line(16, 34, 26, 34, TEAL, 2.5))


def trash():
    return (line(9, 13, 39, 13) + path("M19 13 V9 H29 V13") + path("M12 13 L14 40 H34 L36 13", fill=PALE_TEAL)
            + line(20, 19, 20.5, 34, width=2.5) + line(28, 19, 27.5, 34, width=2.5))


def exit_door():
    return (path("M27 14 V8 H10 V40 H27 V34", fill="none") + poly([(10, 8), (20, 12), (20, 44), (10, 40)], fill=TEAL, width=2.5)
            + line(23, 24, 41, 24, RED) + arrow_head(41, 24, 0, 7, RED))


def info():
    return (circle(24, 24, 16, fill=TEAL, stroke=None) + circle(24, 15.5, 2.3, fill=WHITE, stroke=None)
            + line(24, 22, 24, 33, WHITE, 4))


def question():
    return (circle(24, 24, 16, fill=TEAL, stroke=None)
            + path("M18.5 19 a5.5 5.5 0 1 1 8 4.9 C25 24.7 24 25.8 24 27.5 V28.5", stroke=WHITE, width=3.5)
            + circle(24, 34, 2.2, fill=WHITE, stroke=None))


def warning():
    return (path("M24 7 L42 39 H6 Z", fill=AMBER) + line(24, 18, 24, 28, INK, 3.5)
            + circle(24, 33.5, 2, fill=INK, stroke=None))


def check():
    return circle(24, 24, 16, fill=TEAL, stroke=None) + path("M16 24.5 L21.5 30 L32 18.5", stroke=WHITE, width=4)


def cross():
    return (circle(24, 24, 16, fill=RED, stroke=None) + line(18, 18, 30, 30, WHITE, 4)
            + line(30, 18, 18, 30, WHITE, 4))


def search():
    return circle(21, 21, 11, fill=PALE_TEAL) + line(29, 29, 40, 40, INK, 5)


def wrench():
    head = path("M19 6 V12 H29 V6 A9.5 9.5 0 1 1 19 6 Z", fill=INK, width=2)
    handle = rect(21, 19, 6, 24, 3, fill=INK, width=2)
    return group("rotate(45 24 24)", head, handle)


def home():
    return (path("M7 23 L24 9 L41 23") + path("M12 20 V40 H36 V20", fill=WHITE)
            + rect(20.5, 28, 7, 12, 1, fill=AMBER, width=2.5))


def star():
    return poly(star_points(24, 25, 17, 7.5), fill=AMBER, width=2.5)


def flag():
    return line(12, 7, 12, 42) + path("M13 9 C20 5 26 13 37 9 V25 C26 29 20 21 13 25 Z", fill=TEAL)


def pointer():
    return poly([(14, 9), (38, 24), (14, 39), (19, 24)], fill=TEAL, width=2.5)


def double_chevron():
    return path("M10 12 L22 24 L10 36", stroke=AMBER, width=4) + path("M24 12 L36 24 L24 36", stroke=AMBER, width=4)


def book():
    return (path("M24 13 C19 9 12 9 6 11 V38 C12 36 19 36 24 40 Z", fill=WHITE)
            + path("M24 13 C29 9 36 9 42 11 V38 C36 36 29 36 24 40 Z", fill=PALE_TEAL))


def skip_last():
    return poly([(11, 11), (31, 24), (11, 37)], fill=TEAL, width=2.5) + line(36, 11, 36, 37, INK, 4)


def back():
    return line(41, 24, 8, 24, INK, 4) + arrow_head(8, 24, 180, 14, INK, 4)


def erase():
    return (path("M17 11 H39 a3 3 0 0 1 3 3 V34 a3 3 0 0 1 -3 3 H17 L5 24 Z", fill=WHITE)
            + line(22, 18, 34, 30, RED, 3.5) + line(34, 18, 22, 30, RED, 3.5))


def up_down():
    return (line(24, 8, 24, 40) + path("M15 16 L24 7 L33 16", width=3.5) + path("M15 32 L24 41 L33 32", width=3.5))


# Menu pictures, numbered 1..63. The first ten carry the keys the menu
# screens refer to; 10 is the picture for an unknown number, 27 the mail
# entry and 53 the exit entry.
MENU = [
    ("Dish1", dish), ("Dish2", satellite), ("Keys", key), ("Connect", connect), ("Phone", phone),
    ("Traffic", traffic), ("Money", money), ("Advance", sliders), ("Clock", clock), ("Default", listing),
    ("Settings", gear), ("Signal", signal), ("Globe", globe), ("Position", pin), ("Compass", compass),
    ("Ship", ship), ("Plane", plane), ("Vehicle", truck), ("Mast", mast), ("Radio", waves),
    ("Network", network), ("Lan", ethernet), ("Usb", usb), ("Sim", sim), ("Fax", fax),
    ("Printer", printer), ("Mail", mail), ("Inbox", inbox), ("Message", chat), ("PhoneBook", address_book),
    ("User", user), ("Users", users), ("Lock", lock), ("Unlock", unlock), ("Security", shield),
    ("Temperature", thermometer), ("Battery", battery), ("Power", power), ("Supply", bolt), ("Speaker", speaker),
    ("Microphone", mic), ("Bell", bell), ("Calendar", calendar), ("Wait", hourglass), ("Statistics", chart),
    ("History", history), ("Refresh", refresh), ("Download", download), ("Upload", upload), ("Folder", folder),
    ("Document", document), ("Delete", trash), ("Exit", exit_door), ("Info", info), ("Help", question),
    ("Warning", warning), ("Yes", check), ("No", cross), ("Search", search), ("Service", wrench),
    ("Home", home), ("Favourite", star), ("Flag", flag),
]

# Soft key pictures, numbered 1..12.
SOFT_KEYS = [
    ("Mail", mail), ("Point1", pointer), ("Earth", globe), ("Book", book), ("Last", skip_last),
    ("Point2", double_chevron), ("Back", back), ("Erase", erase), ("OK", check), ("Cancel", cross),
    ("Scroll", up_down), ("Help", question),
]


def svg(body, size=48, tile=True):
    bg = f'<rect x="2" y="2" width="44" height="44" rx="10" fill="{TILE}"/>' if tile else ""
    return (f'<svg xmlns="http://www.w3.org/2000/svg" width="{size}" height="{size}" viewBox="0 0 48 48">'
            f"{bg}{body}</svg>\n")


def logo():
    w = 6
    letters = (line(64, 14, 64, 46, INK, w) + line(86, 14, 86, 46, INK, w) + line(64, 30, 86, 30, INK, w)
               + circle(106, 35, 11, stroke=INK, width=w)
               + path("M125 24 L136 46 L147 24", width=w)
               + line(157, 24, 157, 46, INK, w) + path("M157 34 C157 27 162 24 169 24", width=w)
               + circle(185, 35, 11, stroke=INK, width=w) + line(196, 24, 196, 46, INK, w))
    emblem = (circle(30, 30, 24, fill=INK, stroke=None)
              + f'<ellipse cx="30" cy="30" rx="21" ry="8" transform="rotate(-30 30 30)" {attrs(AMBER, "none", 3.5)}/>'
              + circle(30, 30, 7, fill=WHITE, stroke=None) + circle(46.5, 20.5, 3.5, fill=TEAL, stroke=WHITE, width=1.5))
    return (f'<svg xmlns="http://www.w3.org/2000/svg" width="206" height="60" viewBox="0 0 206 60">'
            f"{emblem}{letters}</svg>\n")


def app_icon():
    return (f'<svg xmlns="http://www.w3.org/2000/svg" width="48" height="48" viewBox="0 0 48 48">'
            f'<rect x="1" y="1" width="46" height="46" rx="10" fill="{INK}"/>'
            + path("M11 15 A15 15 0 0 0 32 36 Z", fill=WHITE, stroke=WHITE, width=2)
            + line(21.5, 25.5, 30, 17, WHITE) + circle(31, 16, 2.5, fill=AMBER, stroke=AMBER, width=1)
            + path(arc_path(31, 16, 7, 270, 360), stroke=AMBER, width=2.5)
            + path(arc_path(31, 16, 12, 270, 360), stroke=AMBER, width=2.5)
            + "</svg>\n")


def main():
    root = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..")
    out = os.path.normpath(os.path.join(root, "src", "art"))
    files = []

    def write(rel, text):
        full = os.path.join(out, rel)
        os.makedirs(os.path.dirname(full), exist_ok=True)
        with open(full, "w", encoding="utf-8") as f:
            f.write(text)
        files.append(rel)

    assert len(MENU) == 63 and len(SOFT_KEYS) == 12
    for n, (_, draw) in enumerate(MENU, 1):
        write(f"menu/{n:02d}.svg", svg(draw()))
    for n, (_, draw) in enumerate(SOFT_KEYS, 1):
        write(f"softkey/{n:02d}.svg", svg(draw(), tile=False))
    write("logo.svg", logo())
    write("appicon.svg", app_icon())

    entries = "".join(f'    <file alias="{f}">{f}</file>\n' for f in files)
    with open(os.path.join(out, "artwork.qrc"), "w", encoding="utf-8") as f:
        f.write(f'<!DOCTYPE RCC>\n<RCC version="1.0">\n  <qresource prefix="/art">\n{entries}  </qresource>\n</RCC>\n')


if __name__ == "__main__":
    main()
