#!/usr/bin/env python3
"""Writes the pictures of the playback timeline, its shuttle and the time
panel (SVG) into src/ui/resources/images. Run it after changing a picture
here; its output is committed. The style is described in docs/artwork.md.

The timeline is an 80-unit high scene drawn one point to one unit; its layout
follows the pictures' sizes, so the sizes below are part of the geometry:
hour blocks 100 wide, the shuttle's speed bar 250 wide (7.5 units per 1.0x),
recording bars and the export section 1 wide (they are stretched to length)."""
import os

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', '..')
IMAGES = os.path.join(ROOT, 'src', 'ui', 'resources', 'images')

WINDOW = '#1e2226'
PANEL = '#2a2f35'
FACE = '#3a4048'
HOVER = '#4a525c'
ACCENT = '#2d8cf0'
ACCENT_PRESSED = '#2470c8'
GLYPH = '#e6e9ed'
DISABLED = '#6b737c'
RED = '#e5484d'
GREEN = '#30a46c'
AMBER = '#f5a524'
STROKE = f'stroke="{GLYPH}" stroke-width="2" stroke-linecap="round" stroke-linejoin="round" fill="none"'


def svg(name, width, height, body):
    with open(os.path.join(IMAGES, name + '.svg'), 'w') as out:
        out.write(f'<svg xmlns="http://www.w3.org/2000/svg" width="{width}" height="{height}" '
                  f'viewBox="0 0 {width} {height}">\n{body}\n</svg>\n')


def timeline():
    # The band behind everything; scaled to the scene's width, cut at its top.
    svg('TimeSliderDlgBk', 1000, 100, f'<rect width="1000" height="100" fill="{PANEL}"/>')
    # Hour blocks: a dark track with a mark at the half hour; rounded caps.
    svg('timeblock', 100, 20,
        f'<rect width="100" height="20" fill="{WINDOW}"/>'
        f'<rect y="0" width="100" height="1" fill="{FACE}"/><rect y="19" width="100" height="1" fill="{FACE}"/>'
        f'<rect x="49.5" y="1" width="1" height="4" fill="{FACE}"/>')
    svg('timeblock_left', 22, 20,
        f'<path d="M3 0H22V20H3A3 3 0 0 1 0 17V3A3 3 0 0 1 3 0Z" fill="{WINDOW}"/>'
        f'<path d="M22 0.5H3A2.5 2.5 0 0 0 0.5 3V17A2.5 2.5 0 0 0 3 19.5H22" stroke="{FACE}" fill="none"/>')
    svg('timeblock_right', 22, 20,
        f'<path d="M0 0H19A3 3 0 0 1 22 3V17A3 3 0 0 1 19 20H0Z" fill="{WINDOW}"/>'
        f'<path d="M0 0.5H19A2.5 2.5 0 0 1 21.5 3V17A2.5 2.5 0 0 1 19 19.5H0" stroke="{FACE}" fill="none"/>')
    svg('timesegment', 2, 6, f'<rect width="2" height="6" rx="1" fill="{DISABLED}"/>')
    # Recordings: normal green, alarm red, on the camera itself amber and thinner.
    svg('timegetter', 1, 10, f'<rect width="1" height="10" fill="{GREEN}"/>')
    svg('timegetter_alarm', 1, 10, f'<rect width="1" height="10" fill="{RED}"/>')
    svg('edgerec', 1, 4, f'<rect width="1" height="4" fill="{AMBER}"/>')

    # The seek bar: a knob over a line down through the blocks (scaled 0.75 high).
    def seek(color):
        return (f'<rect x="9" y="8" width="2" height="24" rx="1" fill="{color}"/>'
                f'<path d="M4 1H16A1.5 1.5 0 0 1 17.2 3.4L11.2 10.4A1.5 1.5 0 0 1 8.8 10.4L2.8 3.4'
                f'A1.5 1.5 0 0 1 4 1Z" fill="{color}"/>')
    svg('time_point', 20, 32, seek(GLYPH))
    svg('time_point_hilight', 20, 32, seek(ACCENT))

    # The export range: two flagged handles and the section between them.
    svg('seekend', 10, 26,
        f'<rect x="4" y="0" width="2" height="26" rx="1" fill="{ACCENT}"/>'
        f'<path d="M5 0H8A2 2 0 0 1 10 2V6A2 2 0 0 1 8 8H5Z" fill="{ACCENT}"/>'
        f'<path d="M5 0H2A2 2 0 0 0 0 2V6A2 2 0 0 0 2 8H5Z" fill="{ACCENT}"/>')
    svg('seek_section', 1, 14, f'<rect width="1" height="14" fill="{ACCENT}" fill-opacity="0.35"/>')

    # The recording-type button: the filter's picture on its left, a chevron
    # on its right. The button row is the scene's top 10 units.
    def recording_type(face):
        return (f'<rect width="60" height="10" rx="3" fill="{face}"/>'
                f'<path d="M46.5 3.5L50 6.5L53.5 3.5" stroke="{GLYPH}" stroke-width="1.5" '
                f'stroke-linecap="round" stroke-linejoin="round" fill="none"/>')
    svg('RecordingType_btn', 60, 10, recording_type(FACE))
    svg('RecordingType_btn_hover', 60, 10, recording_type(HOVER))
    # The filter's pictures sit centred 11 above the button's foot, so only
    # their lower half, the part inside the button, is drawn on.
    svg('all', 30, 22, f'<rect x="4" y="13" width="22" height="3" rx="1.5" fill="{GREEN}"/>'
                       f'<rect x="4" y="18" width="22" height="3" rx="1.5" fill="{RED}"/>')
    svg('alarm', 30, 22, f'<rect x="4" y="15.5" width="22" height="3" rx="1.5" fill="{RED}"/>')
    svg('regular', 30, 22, f'<rect x="4" y="15.5" width="22" height="3" rx="1.5" fill="{GREEN}"/>')

    # The export button, scaled with the timeline.
    def export(face):
        return (f'<rect width="36" height="18" rx="3" fill="{face}"/>'
                f'<path d="M13 9V13H23V9" {STROKE}/><path d="M18 11V4M15 7L18 4L21 7" {STROKE}/>')
    svg('exportbtn_normal', 36, 18, export(FACE))
    svg('exportbtn_highlight', 36, 18, export(HOVER))


def shuttle():
    svg('shuttleframe', 340, 56, f'<rect x="0.5" y="0.5" width="339" height="55" rx="3" fill="{WINDOW}" stroke="{FACE}"/>')
    # Marks at 1, 2, 4, 8 and 16 times either way, 7.5 units per 1.0x.
    marks = ''.join(f'<rect x="{125 + side * 7.5 * speed - 0.5}" y="1" width="1" height="8" fill="{DISABLED}"/>'
                    for speed in (1, 2, 4, 8, 16) for side in (-1, 1))
    svg('HSliderBK_00', 250, 10, f'<rect y="3" width="250" height="4" rx="2" fill="{FACE}"/>{marks}'
                                 f'<rect x="124" y="0" width="2" height="10" rx="1" fill="{GLYPH}"/>')
    # The pointer: a needle from its tip, a quarter up from its foot just under
    # the bar, to its top. The play button covers its upper part (30 above the
    # foot in both shuttles: the pointer's height less the button's); the
    # instant-playback shuttle writes the speed into the empty quarter below.
    svg('PointerNormal', 12, 54, f'<rect x="5" y="0" width="2" height="40.5" rx="1" fill="{ACCENT}"/>')
    filled = f'fill="{GLYPH}" stroke="{GLYPH}" stroke-width="2" stroke-linecap="round" stroke-linejoin="round"'
    play = f'<path d="M9.5 7.5L16.5 12L9.5 16.5Z" {filled}/>'
    play_backward = f'<path d="M14.5 7.5L7.5 12L14.5 16.5Z" {filled}/>'
    pause = f'<path d="M9.5 8V16M14.5 8V16" {STROKE}/>'
    for name, face, glyph in (('PlayNormal', FACE, play), ('PlayHover', HOVER, play),
                              ('PlayNormalR', FACE, play_backward), ('PlayHoverR', HOVER, play_backward),
                              ('PauseNormal', FACE, pause), ('PauseHover', HOVER, pause)):
        svg(name, 24, 24, f'<circle cx="12" cy="12" r="12" fill="{face}"/>{glyph}')
    left, right = 'M12 7L7 12L12 17', 'M8 7L13 12L8 17'
    for name, face, path in (('arrow_left_normal', FACE, left), ('arrow_left_click', ACCENT_PRESSED, left),
                             ('arrow_right_normal', FACE, right), ('arrow_right_click', ACCENT_PRESSED, right)):
        svg(name, 20, 24, f'<rect width="20" height="24" rx="3" fill="{face}"/><path d="{path}" {STROKE}/>')


def time_panel():
    # A light read-out, so that the panel's black labels read well on it.
    svg('PbPanel_Normal', 300, 150, f'<rect width="300" height="150" rx="3" fill="{GLYPH}"/>'
        f'<rect x="6" y="6" width="288" height="138" rx="3" fill="none" stroke="{DISABLED}" stroke-opacity="0.5"/>')
    svg('pbpanel_datebtn', 24, 24, f'<rect width="24" height="24" rx="3" fill="{FACE}"/>'
        f'<rect x="5" y="7" width="14" height="12" rx="3" {STROKE}/><path d="M9 5V9M15 5V9M5 12H19" {STROKE}/>')
    svg('pbpanel_leftbtn', 20, 20, f'<rect width="20" height="20" rx="3" fill="{FACE}"/><path d="M12 5L7 10L12 15" {STROKE}/>')
    svg('pbpanel_rightbtn', 20, 20, f'<rect width="20" height="20" rx="3" fill="{FACE}"/><path d="M8 5L13 10L8 15" {STROKE}/>')


if __name__ == '__main__':
    os.makedirs(IMAGES, exist_ok=True)
    timeline()
    shuttle()
    time_panel()
