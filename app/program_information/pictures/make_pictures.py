#!/usr/bin/python3
"""Draws the program information window's pictures: the 64 x 64 start picture of the fractal panel (a
schematic axial head slice) and the animated logo (the letters QRN under a moving light band).

    /usr/bin/python3 app/pictures/make_pictures.py

Writes Fraktal.png and QRN_Logo.gif beside this script (needs python3-pil and fonts-dejavu-core).
"""
import math
import os

from PIL import Image, ImageDraw, ImageFont

HERE = os.path.dirname(os.path.abspath(__file__))
FONT = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf"


def head_slice():
    img = Image.new("RGB", (64, 64), (0, 0, 0))
    d = ImageDraw.Draw(img)
    d.ellipse((6, 3, 57, 60), fill=(215, 215, 215))      # skull
    d.ellipse((10, 7, 53, 56), fill=(110, 110, 110))     # brain
    d.ellipse((25, 18, 30, 34), fill=(40, 40, 40))       # ventricles
    d.ellipse((33, 18, 38, 34), fill=(40, 40, 40))
    d.ellipse((20, 40, 43, 52), fill=(135, 135, 135))    # cerebellum
    for y in range(64):                                  # a little noise, as in a scan
        for x in range(64):
            r, g, b = img.getpixel((x, y))
            if r:
                n = int(6 * math.sin(x * 1.7 + y * 2.3))
                v = max(0, min(255, r + n))
                img.putpixel((x, y), (v, v, v))
    img.save(os.path.join(HERE, "Fraktal.png"))


def logo():
    w, h, count = 120, 40, 16
    font = ImageFont.truetype(FONT, 30)
    frames = []
    for f in range(count):
        img = Image.new("RGB", (w, h), (0, 0, 96))
        d = ImageDraw.Draw(img)
        centre = -20 + (w + 40) * f / count
        for x in range(w):
            light = max(0.0, 1.0 - abs(x - centre) / 24.0)
            d.line((x, 0, x, h), fill=(int(40 * light), int(90 * light), 96 + int(100 * light)))
        d.text((w // 2, h // 2), "QRN", font=font, fill=(255, 210, 40), anchor="mm")
        frames.append(img.convert("P", palette=Image.ADAPTIVE, colors=64))
    frames[0].save(os.path.join(HERE, "QRN_Logo.gif"), save_all=True, append_images=frames[1:], duration=80,
                   loop=0, optimize=False)


head_slice()
logo()
