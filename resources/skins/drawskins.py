#!/usr/bin/env python3
"""Writes the auto-prompt's skin drawings (SVG) and prints the ini lines that
place their hot spots. The build renders the SVG files; run this only to
change the drawings."""

import math

BODY_TOP, BODY_BOTTOM = "#2f4468", "#1b263b"
TILE, TILE_EDGE = "#3a5580", "#4d6a98"
HL_TOP, HL_BOTTOM, HL_EDGE = "#5b8cff", "#3465d8", "#a9c4ff"
INK = "#f4f7fc"
SUB = "#b9c6dd"
FONT = "font-family='DejaVu Sans, sans-serif'"

SPOTS = [("scan", "Scan"), ("email", "E-mail"), ("copy", "Copy"), ("fax", "Fax"),
         ("settings", "Settings"), ("close", "Close")]


def icon(kind, cx, cy, s, ink=INK):
    """A line icon of size about 2s centred at cx, cy."""
    w = max(1.6, s / 9)
    st = f"fill='none' stroke='{ink}' stroke-width='{w:.2f}' stroke-linecap='round' stroke-linejoin='round'"
    if kind == "scan":  # a flatbed with its lid and the light bar
        return (f"<rect x='{cx-s}' y='{cy-s*0.15}' width='{2*s}' height='{s*0.9}' rx='{s*0.15}' {st}/>"
                f"<path d='M{cx-s*0.9},{cy-s*0.15} L{cx-s*0.6},{cy-s*0.85} L{cx+s},{cy-s*0.85} L{cx+s},{cy-s*0.15}' {st}/>"
                f"<line x1='{cx-s*0.6}' y1='{cy+s*0.3}' x2='{cx+s*0.6}' y2='{cy+s*0.3}' stroke='#7fe3ff' stroke-width='{w*1.4:.2f}' stroke-linecap='round'/>")
    if kind == "email":  # an envelope
        return (f"<rect x='{cx-s}' y='{cy-s*0.7}' width='{2*s}' height='{s*1.4}' rx='{s*0.12}' {st}/>"
                f"<path d='M{cx-s},{cy-s*0.6} L{cx},{cy+s*0.15} L{cx+s},{cy-s*0.6}' {st}/>")
    if kind == "copy":  # two sheets
        return (f"<rect x='{cx-s*0.85}' y='{cy-s*0.95}' width='{s*1.2}' height='{s*1.5}' rx='{s*0.1}' {st}/>"
                f"<rect x='{cx-s*0.35}' y='{cy-s*0.55}' width='{s*1.2}' height='{s*1.5}' rx='{s*0.1}' fill='{TILE}' stroke='{ink}' stroke-width='{w:.2f}'/>"
                f"<line x1='{cx-s*0.1}' y1='{cy-s*0.1}' x2='{cx+s*0.6}' y2='{cy-s*0.1}' {st}/>"
                f"<line x1='{cx-s*0.1}' y1='{cy+s*0.3}' x2='{cx+s*0.6}' y2='{cy+s*0.3}' {st}/>")
    if kind == "fax":  # a sheet going out with an arrow
        return (f"<path d='M{cx-s*0.9},{cy-s*0.95} h{s*1.0} l{s*0.4},{s*0.4} v{s*1.5} h-{s*1.4} z' {st}/>"
                f"<path d='M{cx+s*0.05},{cy+s*0.15} h{s*0.95} m-{s*0.35},-{s*0.35} l{s*0.35},{s*0.35} l-{s*0.35},{s*0.35}' {st}/>")
    if kind == "settings":  # a gear
        teeth = []
        for i in range(8):
            a = i * math.pi / 4
            x1, y1 = cx + math.cos(a) * s * 0.62, cy + math.sin(a) * s * 0.62
            x2, y2 = cx + math.cos(a) * s * 0.95, cy + math.sin(a) * s * 0.95
            teeth.append(f"<line x1='{x1:.2f}' y1='{y1:.2f}' x2='{x2:.2f}' y2='{y2:.2f}' stroke='{ink}' stroke-width='{w*1.9:.2f}' stroke-linecap='round'/>")
        return (f"<circle cx='{cx}' cy='{cy}' r='{s*0.62}' {st}/>" + "".join(teeth) +
                f"<circle cx='{cx}' cy='{cy}' r='{s*0.25}' {st}/>")
    if kind == "close":
        return (f"<line x1='{cx-s*0.6}' y1='{cy-s*0.6}' x2='{cx+s*0.6}' y2='{cy+s*0.6}' {st}/>"
                f"<line x1='{cx+s*0.6}' y1='{cy-s*0.6}' x2='{cx-s*0.6}' y2='{cy+s*0.6}' {st}/>")
    raise ValueError(kind)


def gradient(gid, top, bottom, horizontal=False):
    x2, y2 = ("1", "0") if horizontal else ("0", "1")
    return (f"<linearGradient id='{gid}' x1='0' y1='0' x2='{x2}' y2='{y2}'>"
            f"<stop offset='0' stop-color='{top}'/><stop offset='1' stop-color='{bottom}'/></linearGradient>")


def tile(kind, label, x, y, w, h, lit, r=9, icon_size=None, label_size=12, label_right=False):
    fill = "url(#hl)" if lit else TILE
    edge = HL_EDGE if lit else TILE_EDGE
    out = [f"<rect x='{x+0.5}' y='{y+0.5}' width='{w-1}' height='{h-1}' rx='{r}' fill='{fill}' stroke='{edge}' stroke-width='1'/>"]
    if lit:
        out.append(f"<rect x='{x+2}' y='{y+2}' width='{w-4}' height='{(h-4)/2:.1f}' rx='{r-2}' fill='#ffffff' fill-opacity='0.12'/>")
    if label is None:
        out.append(icon(kind, x + w / 2, y + h / 2, icon_size or min(w, h) * 0.28))
    elif label_right:
        s = icon_size or h * 0.26
        out.append(icon(kind, x + h / 2 + 2, y + h / 2, s))
        out.append(f"<text x='{x+h+4}' y='{y+h/2+label_size*0.36:.1f}' {FONT} font-size='{label_size}' fill='{INK}'>{label}</text>")
    else:
        s = icon_size or min(w, h) * 0.22
        out.append(icon(kind, x + w / 2, y + h * 0.40, s))
        out.append(f"<text x='{x+w/2}' y='{y+h*0.84:.1f}' {FONT} font-size='{label_size}' fill='{INK}' text-anchor='middle'>{label}</text>")
    return "".join(out)


def svg(w, h, body):
    return (f"<svg xmlns='http://www.w3.org/2000/svg' width='{w}' height='{h}' viewBox='0 0 {w} {h}'>"
            f"<defs>{gradient('body', BODY_TOP, BODY_BOTTOM)}{gradient('hl', HL_TOP, HL_BOTTOM)}"
            f"{gradient('bodyh', BODY_TOP, BODY_BOTTOM, True)}</defs>{body}</svg>\n")


def rounded_outline(w, h, r, steps=4):
    pts = []
    corners = [(w - r, r, -90), (w - r, h - r, 0), (r, h - r, 90), (r, r, 180)]
    for cx, cy, start in corners:
        for i in range(steps + 1):
            a = math.radians(start + 90 * i / steps)
            pts.append((round(cx + r * math.cos(a)), round(cy + r * math.sin(a))))
    out = []
    for p in pts:
        if not out or out[-1] != p:
            out.append(p)
    return out


def write(name, w, h, body):
    with open(name, "w") as f:
        f.write(svg(w, h, body))


ini = []


def spots_ini(prefix, skin, rects):
    ini.append(f"{prefix}NumHotSpots={len(rects)}")
    commands = {
        "scan": "0,PropertyPages,1,PROP_StartScan",
        "email": "0,PropertyPages,1,PROP_StartEmailScan",
        "copy": "0,PropertyPages,1,PROP_StartCopy",
        "fax": "0,PropertyPages,1,PROP_StartFax",
        "settings": "0,PropertyPages,1,PROP_DisplaySettings",
        "close": "0,PropertyPages,0,PROP_CloseAutoPrompt",
    }
    tips = {
        "scan": "Scan the pages into the $ProdShortName$ viewer",
        "email": "Scan the pages and send them by e-mail",
        "copy": "Copy the pages on the $ProdShortName$",
        "fax": "Fax the pages in the feeder",
        "settings": "Settings of the $ProdShortName$",
        "close": "Close this window",
    }
    for n, (kind, (x, y, w, h)) in enumerate(rects, 1):
        ini.append(f"{prefix}HotSpotToolTip{n}=1,{tips[kind]}")
        ini.append(f"{prefix}HotSpotCommand{n}={commands[kind]}")
        ini.append(f"{prefix}HotSpotHighlight{n}=1,$ProgramDir$/skins/{skin}-{kind}.png")
        ini.append(f"{prefix}HotSpotDrawLoc{n}=1,{x},{y}")
        # The mouse reacts inside the tile, its rounded corners cut off.
        c = 3
        poly = [(x + c, y), (x + w - c, y), (x + w, y + c), (x + w, y + h - c), (x + w - c, y + h),
                (x + c, y + h), (x, y + h - c), (x, y + c)]
        ini.append(f"{prefix}HotSpotMouseCheck{n}=1,{len(poly)} " +
                   " ".join(f"{px},{py}" for px, py in poly))


def floating():
    W, H, R = 392, 136, 14
    body = [f"<rect x='0.5' y='0.5' width='{W-1}' height='{H-1}' rx='{R}' fill='url(#body)' stroke='#0e1522' stroke-width='1'/>",
            f"<rect x='1.5' y='1.5' width='{W-3}' height='{H-3}' rx='{R-1}' fill='none' stroke='#ffffff' stroke-opacity='0.10'/>",
            f"<text x='18' y='25' {FONT} font-size='13' font-weight='bold' fill='{INK}'>Paper is in the feeder</text>",
            f"<text x='18' y='41' {FONT} font-size='10.5' fill='{SUB}'>What shall the device do with it?</text>"]
    rects = []
    hl = []
    x0, y0, tw, th, gap = 16, 52, 84, 70, 8
    for i, (kind, label) in enumerate(SPOTS[:4]):
        x = x0 + i * (tw + gap)
        body.append(tile(kind, label, x, y0, tw, th, False))
        hl.append((kind, (x, y0, tw, th), tile(kind, label, 0, 0, tw, th, True)))
        rects.append((kind, (x, y0, tw, th)))
    for j, kind in enumerate(["settings", "close"]):
        x, y, s = W - 16 - 28 * (2 - j) - 6 * (1 - j), 12, 28
        body.append(tile(kind, None, x, y, s, s, False, r=7, icon_size=8))
        hl.append((kind, (x, y, s, s), tile(kind, None, 0, 0, s, s, True, r=7, icon_size=8)))
        rects.append((kind, (x, y, s, s)))
    write("floating.svg", W, H, "".join(body))
    for kind, (x, y, w, h), content in hl:
        write(f"floating-{kind}.svg", w, h, content)
    outline = rounded_outline(W, H, R)
    ini.append("FWindowRegion=1," + str(len(outline)) + " " + " ".join(f"{x},{y}" for x, y in outline))
    ini.append("FBackground=1,$ProgramDir$/skins/floating.png")
    spots_ini("F", "floating", rects)


def horizontal():
    W, H = 720, 52
    body = [f"<rect x='0' y='0' width='{W}' height='{H}' fill='url(#body)'/>",
            f"<rect x='0' y='{H-1}' width='{W}' height='1' fill='#0e1522'/>",
            f"<rect x='0' y='0' width='{W}' height='1' fill='#ffffff' fill-opacity='0.10'/>"]
    rects, hl = [], []
    x, y, th = 16, 8, 36
    widths = {"scan": 96, "email": 112, "copy": 96, "fax": 86, "settings": 112, "close": 96}
    for kind, label in SPOTS:
        tw = widths[kind]
        body.append(tile(kind, label, x, y, tw, th, False, r=8, icon_size=9, label_size=12.5, label_right=True))
        hl.append((kind, (x, y, tw, th), tile(kind, label, 0, 0, tw, th, True, r=8, icon_size=9, label_size=12.5, label_right=True)))
        rects.append((kind, (x, y, tw, th)))
        x += tw + 10
    write("horizontal.svg", W, H, "".join(body))
    for kind, (rx, ry, w, h), content in hl:
        write(f"horizontal-{kind}.svg", w, h, content)
    ini.append("HBackground=1,$ProgramDir$/skins/horizontal.png")
    spots_ini("H", "horizontal", rects)


def vertical():
    W, H = 84, 470
    body = [f"<rect x='0' y='0' width='{W}' height='{H}' fill='url(#bodyh)'/>",
            f"<rect x='{W-1}' y='0' width='1' height='{H}' fill='#0e1522'/>",
            f"<rect x='0' y='0' width='1' height='{H}' fill='#ffffff' fill-opacity='0.10'/>"]
    rects, hl = [], []
    x, y, tw, th = 8, 14, 68, 64
    for kind, label in SPOTS:
        body.append(tile(kind, label, x, y, tw, th, False, r=9, label_size=10))
        hl.append((kind, (x, y, tw, th), tile(kind, label, 0, 0, tw, th, True, r=9, label_size=10)))
        rects.append((kind, (x, y, tw, th)))
        y += th + 10
    write("vertical.svg", W, H, "".join(body))
    for kind, (rx, ry, w, h), content in hl:
        write(f"vertical-{kind}.svg", w, h, content)
    ini.append("VBackground=1,$ProgramDir$/skins/vertical.png")
    spots_ini("V", "vertical", rects)


floating()
horizontal()
vertical()
print("\n".join(ini))
