#!/usr/bin/env python3
"""Writes the program's artwork (SVG) and its alert sound (WAV) into
src/ui/resources. Run it after changing a picture here; its output is
committed. The style is described in docs/artwork.md."""
import math
import os
import struct
import sys

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', '..')
IMAGES = os.path.join(ROOT, 'src', 'ui', 'resources', 'images')
SOUNDS = os.path.join(ROOT, 'src', 'ui', 'resources', 'sounds')

WINDOW = '#1e2226'
PANEL = '#2a2f35'
FACE = '#3a4048'
HOVER = '#4a525c'
ACCENT = '#2d8cf0'
ACCENT_PRESSED = '#2470c8'
ACCENT_HOVER = '#4a9ff5'
GLYPH = '#e6e9ed'
DISABLED = '#6b737c'
RED = '#e5484d'
GREEN = '#30a46c'
AMBER = '#f5a524'
STROKE = 2.0
RADIUS = 3.0

# Faces of a strip's frames, by frame count (the order the button reads them).
FACES = {
    1: [FACE],
    3: [FACE, HOVER, ACCENT],
    4: [FACE, HOVER, ACCENT_PRESSED, ACCENT],
    6: [FACE, HOVER, ACCENT_PRESSED, ACCENT, ACCENT_HOVER, ACCENT_PRESSED],
}

# Glyphs in a 20 x 20 box: SVG elements drawn with the current stroke colour.
def star_path():
    pts = []
    for i in range(10):
        r = 8.5 if i % 2 == 0 else 3.8
        a = -math.pi / 2 + i * math.pi / 5
        pts.append(f'{10 + r * math.cos(a):.2f} {10.5 + r * math.sin(a):.2f}')
    return 'M' + ' L'.join(pts) + ' Z'


def gear():
    teeth = ''.join(
        f'<line x1="{10 + 6.5 * math.cos(a):.2f}" y1="{10 + 6.5 * math.sin(a):.2f}" '
        f'x2="{10 + 8.8 * math.cos(a):.2f}" y2="{10 + 8.8 * math.sin(a):.2f}"/>'
        for a in (i * math.pi / 4 for i in range(8)))
    return '<circle cx="10" cy="10" r="5.5"/><circle cx="10" cy="10" r="2"/>' + teeth


GLYPHS = {
    'monitor': '<rect x="2" y="3" width="16" height="11" rx="1.5"/><path d="M10 14 V17 M6 17 H14"/>',
    'playback': '<circle cx="10" cy="10" r="8"/><path d="M8 6.5 L14 10 L8 13.5 Z" fill="currentColor"/>',
    'fullscreen': '<path d="M2 7 V2 H7 M13 2 H18 V7 M18 13 V18 H13 M7 18 H2 V13"/>',
    'sequential': '<path d="M16.5 10 A6.5 6.5 0 1 1 12.5 4"/><path d="M10 1.5 L13 4 L10 6.5"/>',
    'chevron': '<path d="M6.5 9 L10 12.5 L13.5 9"/>',
    'gear': gear(),
    'bell': '<path d="M5 14 V9 A5 5 0 0 1 15 9 V14 L16.5 15.5 H3.5 Z"/><path d="M8.5 18 H11.5"/>',
    'info': '<circle cx="10" cy="10" r="8"/><path d="M10 9 V14"/><circle cx="10" cy="6" r="0.6"/>',
    'logout': '<path d="M11 3 H4 V17 H11"/><path d="M8.5 10 H18 M15 7 L18 10 L15 13"/>',
    'record': '<circle cx="10" cy="10" r="8"/><circle cx="10" cy="10" r="4.5" fill="%s" stroke="none"/>' % RED,
    'speaker': '<path d="M3 8 H6 L10 4.5 V15.5 L6 12 H3 Z"/><path d="M13 7 A4 4 0 0 1 13 13 M15.5 4.5 A7.5 7.5 0 0 1 15.5 15.5"/>',
    'camera': '<rect x="2" y="6" width="16" height="11" rx="3"/><path d="M7 6 L8.5 3.5 H11.5 L13 6"/><circle cx="10" cy="11.5" r="3"/>',
    'zoomin': '<circle cx="8.5" cy="8.5" r="5.5"/><path d="M12.5 12.5 L17.5 17.5 M6 8.5 H11 M8.5 6 V11"/>',
    'zoomclear': '<circle cx="8.5" cy="8.5" r="5.5"/><path d="M12.5 12.5 L17.5 17.5 M6.5 6.5 L10.5 10.5 M10.5 6.5 L6.5 10.5"/>',
    'undo': '<path d="M7 4.5 L3 8.5 L7 12.5"/><path d="M3 8.5 H12 A4.5 4.5 0 0 1 12 17.5 H8"/>',
    'redo': '<path d="M13 4.5 L17 8.5 L13 12.5"/><path d="M17 8.5 H8 A4.5 4.5 0 0 0 8 17.5 H12"/>',
    'instant': '<path d="M3.5 6 A8 8 0 1 1 2 10"/><path d="M2.5 2.5 L3.5 6.5 L7.5 5.5"/><path d="M10 6 V10 L13 12"/>',
    'ptz': '<path d="M7 5 L10 2 L13 5 M7 15 L10 18 L13 15 M5 7 L2 10 L5 13 M15 7 L18 10 L15 13"/><circle cx="10" cy="10" r="2"/>',
    'preset': '<path d="%s"/>' % star_path(),
    'mic': '<rect x="7" y="2.5" width="6" height="9.5" rx="3"/><path d="M4.5 9.5 A5.5 5.5 0 0 0 15.5 9.5 M10 15 V18"/>',
    'motion': '<path d="M4 5 A8 8 0 0 0 4 15 M7.5 7.5 A4 4 0 0 0 7.5 12.5"/><circle cx="12" cy="10" r="1.8" fill="currentColor"/><path d="M15 6.5 L18 10 L15 13.5"/>',
    'magnifier': '<circle cx="8.5" cy="8.5" r="5.5"/><path d="M12.5 12.5 L17.5 17.5"/>',
    'server': '<rect x="2" y="3" width="16" height="6" rx="1.5"/><rect x="2" y="11" width="16" height="6" rx="1.5"/><path d="M5 6 H6 M5 14 H6"/>',
    'servers': '<rect x="4" y="2" width="14" height="5" rx="1.5"/><rect x="2" y="8" width="14" height="5" rx="1.5"/><rect x="4" y="14" width="14" height="4.5" rx="1.5"/>',
    'bullet': '<rect x="2" y="5" width="12" height="8" rx="2"/><path d="M14 7.5 L18 5.5 V12.5 L14 10.5 M6 13 V17 H10"/>',
    'dome': '<path d="M2 8 H18"/><path d="M4 8 A6 6 0 0 0 16 8"/><circle cx="10" cy="10.5" r="2"/>',
    'close': '<path d="M6 6 L14 14 M14 6 L6 14"/>',
    'film': '<rect x="2" y="4" width="16" height="12" rx="2"/><path d="M8 7.5 L13 10 L8 12.5 Z" fill="currentColor"/>',
    'minus': '<path d="M5 10 H15"/>',
    'plus': '<path d="M5 10 H15 M10 5 V15"/>',
}


def glyph(name, cx, cy, scale, colour, stroke=STROKE):
    return (f'<g transform="translate({cx - 10 * scale:.3f} {cy - 10 * scale:.3f}) scale({scale:.4f})" '
            f'fill="none" stroke="{colour}" color="{colour}" stroke-width="{stroke / scale:.3f}" '
            f'stroke-linecap="round" stroke-linejoin="round">{GLYPHS[name]}</g>')


def svg(width, height, body):
    return (f'<svg xmlns="http://www.w3.org/2000/svg" width="{width}" height="{height}" '
            f'viewBox="0 0 {width} {height}">{body}</svg>\n')


def write(name, text):
    with open(os.path.join(IMAGES, name + '.svg'), 'w') as f:
        f.write(text)


def strip(name, frames, width, height, draw_glyph, face_opacity=1.0):
    """A strip of `frames` frames, each a rounded face with the glyph."""
    body = []
    for i, face in enumerate(FACES[frames]):
        x = i * width
        body.append(f'<rect x="{x + 1}" y="1" width="{width - 2}" height="{height - 2}" rx="{RADIUS}" '
                    f'fill="{face}" fill-opacity="{face_opacity}"/>')
        body.append(draw_glyph(x + width / 2, height / 2))
    write(name, svg(width * frames, height, ''.join(body)))


# Cells of each grid layout (left, bottom, width, height as fractions), the
# same table the main window lays its tiles out by.
def layout_cells(count):
    third, two_thirds = 0.3333, 0.6666
    if count == 1:
        return [(0, 0, 1, 1)]
    if count == 4:
        return [(0, .5, .5, .5), (.5, .5, .5, .5), (0, 0, .5, .5), (.5, 0, .5, .5)]
    if count == 6:
        return [(0, third, two_thirds, two_thirds), (two_thirds, two_thirds, third, third),
                (two_thirds, third, third, third)] + [(k * third, 0, third, third) for k in range(3)]
    if count == 8:
        return [(0, .25, .75, .75)] + [(.75, .75 - .25 * k, .25, .25) for k in range(3)] + \
               [(.25 * k, 0, .25, .25) for k in range(4)]
    if count == 9:
        return [((k % 3) * third, (2 - k // 3) * third, third, third) for k in range(9)]
    if count == 10:
        return [(0, .5, .5, .5), (.5, .5, .5, .5)] + [(k * .25, .25, .25, .25) for k in range(4)] + \
               [(k * .25, 0, .25, .25) for k in range(4)]
    if count == 12:
        return [((k % 4) * .25, (2 - k // 4) * third, .25, third) for k in range(12)]
    return [((k % 4) * .25, (3 - k // 4) * .25, .25, .25) for k in range(16)]


def layout_glyph(count):
    def draw(cx, cy):
        w, h = 20.0, 16.0
        left, top = cx - w / 2, cy - h / 2
        cells = []
        for (x, y, cw, ch) in layout_cells(count):
            # Fractions are bottom-left; SVG is top-left.
            px, py = left + x * w, top + (1 - y - ch) * h
            cells.append(f'<rect x="{px + 0.6:.2f}" y="{py + 0.6:.2f}" width="{max(cw * w - 1.2, 0.5):.2f}" '
                         f'height="{max(ch * h - 1.2, 0.5):.2f}" rx="0.8" fill="{GLYPH}"/>')
        return ''.join(cells)
    return draw


def badge(size, fill, letter=None, letter_colour='#ffffff', outline=None):
    body = f'<rect x="1" y="1" width="{size - 2}" height="{size - 2}" rx="{RADIUS}" fill="{fill}"'
    body += f' stroke="{outline}" stroke-width="1.5"/>' if outline else '/>'
    if letter:
        body += (f'<text x="{size / 2}" y="{size / 2 + 4}" text-anchor="middle" font-family="Liberation Sans" '
                 f'font-weight="bold" font-size="11" fill="{letter_colour}">{letter}</text>')
    return body


def main():
    os.makedirs(IMAGES, exist_ok=True)
    os.makedirs(SOUNDS, exist_ok=True)
    g = lambda name, scale=1.0, colour=GLYPH: (lambda cx, cy: glyph(name, cx, cy, scale, colour))

    # Main toolbar strips, one button wide per frame.
    strip('monitor', 4, 49, 44, g('monitor', 1.2))
    strip('playback', 4, 49, 44, g('playback', 1.2))
    strip('FullScreen', 3, 40, 38, g('fullscreen', 0.95))
    for count in (1, 4, 6, 8, 9, 10, 12, 16):
        strip(f'{count}ch', 4, 40, 38, layout_glyph(count))
    strip('Sequential', 6, 26, 38, g('sequential', 0.95))
    strip('SequentialSelect', 6, 14, 38, g('chevron', 0.7))
    strip('Options', 4, 40, 38, g('gear', 1.0))
    strip('Notification', 3, 38, 38, g('bell', 1.0))
    strip('about', 4, 40, 38, g('info', 1.0))
    strip('logout', 4, 40, 38, g('logout', 1.0))

    # Tile toolbar strips: 48 x 48 frames over the picture, faces slightly see-through.
    for name, glyph_name in [('ManualRecord', 'record'), ('Audio', 'speaker'), ('SnapShot', 'camera'),
                             ('Digital Zoom', 'zoomin'), ('ClearDGZ', 'zoomclear'), ('UndoDGZ', 'undo'),
                             ('RedoDGZ', 'redo'), ('Instant Playback', 'instant'), ('Camera Config', 'gear'),
                             ('Camera Info', 'info'), ('PTZ', 'ptz'), ('Preset', 'preset')]:
        strip(name, 3, 48, 48, g(glyph_name, 1.3), face_opacity=0.9)

    # PTZ overlay: single frames laid over the picture.
    def overlay(name, w, h, glyph_name, rotate=0, scale=1.4):
        body = (f'<rect x="1" y="1" width="{w - 2}" height="{h - 2}" rx="{RADIUS}" fill="{WINDOW}" fill-opacity="0.6"/>'
                f'<g transform="rotate({rotate} {w / 2} {h / 2})">{glyph(glyph_name, w / 2, h / 2, scale, GLYPH)}</g>')
        write(name, svg(w, h, body))
    GLYPHS['arrow'] = '<path d="M4 13 L10 7 L16 13"/>'
    overlay('ptzUp', 36, 52, 'arrow')
    overlay('ptzDown', 36, 52, 'arrow', 180)
    overlay('ptzLeft', 52, 36, 'arrow', -90)
    overlay('ptzRight', 52, 36, 'arrow', 90)
    overlay('ptzFar', 51, 32, 'minus', scale=1.1)
    overlay('ptzNear', 51, 32, 'plus', scale=1.1)
    write('gtk_close', svg(64, 64, f'<circle cx="32" cy="32" r="22" fill="{WINDOW}" fill-opacity="0.6"/>'
                                   + glyph('close', 32, 32, 1.6, GLYPH)))

    # Check marks of the popover rows.
    write('checkbox', svg(23, 23, f'<rect x="4" y="4" width="15" height="15" rx="{RADIUS}" fill="none" '
                                  f'stroke="{GLYPH}" stroke-width="{STROKE}"/>'))
    check = 'M7.5 11.5 L10.5 14.5 L15.5 8.5'
    write('checked_ok', svg(23, 23, f'<rect x="3" y="3" width="17" height="17" rx="{RADIUS}" fill="{ACCENT}"/>'
                                    f'<path d="{check}" fill="none" stroke="#ffffff" stroke-width="{STROKE}" '
                                    f'stroke-linecap="round" stroke-linejoin="round"/>'))
    write('checked', svg(23, 23, f'<rect x="4" y="4" width="15" height="15" rx="{RADIUS}" fill="none" '
                                 f'stroke="{DISABLED}" stroke-width="{STROKE}"/>'
                                 f'<path d="{check}" fill="none" stroke="{DISABLED}" stroke-width="{STROKE}" '
                                 f'stroke-linecap="round" stroke-linejoin="round"/>'))

    # Status icons of the tile's title band: 16 x 16.
    S = 16
    write('statusMotion', svg(S, S, badge(S, AMBER) + glyph('motion', 8, 8, 0.62, WINDOW, 1.6)))
    for n in (1, 2, 3):
        write(f'statusAlarm{n}', svg(S, S, badge(S, RED, str(n))))
    write('InAudio', svg(S, S, badge(S, PANEL) + glyph('mic', 8, 8, 0.62, GLYPH, 1.6)))
    write('ConstPTZ', svg(S, S, badge(S, ACCENT) + glyph('ptz', 8, 8, 0.62, '#ffffff', 1.6)))
    write('INPTZ', svg(S, S, badge(S, PANEL) + glyph('ptz', 8, 8, 0.62, GLYPH, 1.6)))
    for letter in ('S', 'M', 'A'):
        write(f'status{letter}', svg(S, S, badge(S, RED, letter)))
        write(f'status{letter}_D', svg(S, S, badge(S, PANEL, letter, DISABLED, DISABLED)))
    write('Magnifier', svg(S, S, badge(S, PANEL) + glyph('zoomin', 8, 8, 0.62, GLYPH, 1.6)))

    # Channel tree icons: 16 x 16.
    write('Tree_System', svg(S, S, glyph('server', 8, 8, 0.8, GLYPH, 1.6)))
    write('Tree_Systems', svg(S, S, glyph('servers', 8, 8, 0.8, GLYPH, 1.6)))
    write('Cam', svg(S, S, glyph('bullet', 8, 8, 0.8, GREEN, 1.6)))
    write('PtzCam', svg(S, S, glyph('dome', 8, 8, 0.8, GREEN, 1.6)))
    write('CamNotSet', svg(S, S, glyph('bullet', 8, 8, 0.8, DISABLED, 1.6)))
    write('CamNoPermission', svg(S, S, glyph('bullet', 8, 8, 0.8, DISABLED, 1.6)
                                 + f'<path d="M2 14 L14 2" stroke="{RED}" stroke-width="{STROKE}" stroke-linecap="round"/>'))

    # Placeholders shown in a picture view (4:3, scaled with the view).
    write('video', svg(320, 240, f'<rect width="320" height="240" fill="{WINDOW}"/>'
                                 + glyph('film', 160, 120, 3.0, DISABLED)))
    write('screen', svg(320, 240, f'<rect width="320" height="240" fill="{WINDOW}"/>'
                                  + glyph('monitor', 160, 120, 3.0, DISABLED)))

    write_alert_sound(os.path.join(SOUNDS, 'alert.wav'))


def write_alert_sound(path):
    """Two soft rising tones, 0.36 s, 22.05 kHz mono 16-bit."""
    rate = 22050
    samples = []
    for freq, start, length in ((880.0, 0.0, 0.16), (1318.5, 0.14, 0.22)):
        first = int(start * rate)
        while len(samples) < first + int(length * rate):
            samples.append(0.0)
        for n in range(int(length * rate)):
            t = n / rate
            envelope = min(1.0, t / 0.01) * math.exp(-t * 9.0)
            samples[first + n] += 0.45 * envelope * math.sin(2 * math.pi * freq * t)
    data = b''.join(struct.pack('<h', int(max(-1.0, min(1.0, s)) * 32767)) for s in samples)
    with open(path, 'wb') as f:
        f.write(b'RIFF' + struct.pack('<I', 36 + len(data)) + b'WAVE')
        f.write(b'fmt ' + struct.pack('<IHHIIHH', 16, 1, 1, rate, rate * 2, 2, 16))
        f.write(b'data' + struct.pack('<I', len(data)) + data)


if __name__ == '__main__':
    sys.exit(main())
