#!/usr/bin/env python3
"""Draws the seven pictures of the assistant's history list as RGBA PNG files into this folder.

The pictures are built from a few distance-field shapes (circles, arcs, capsules, boxes, polygons),
sampled once per pixel with one pixel of edge smoothing. Only the standard library is used, so the
files can be drawn again on any machine: python3 DrawIcons.py
"""
import math
import os
import struct
import zlib

BLACK = (0, 0, 0, 255)
GREY = (140, 140, 140, 255)
RED = (214, 32, 32, 255)


def Clamp(value, low, high):
    return low if value < low else high if value > high else value


class Shape:
    """A region given by its signed distance in pixels (negative inside) and a bounding box."""

    def Bounds(self):
        raise NotImplementedError

    def Distance(self, x, y):
        raise NotImplementedError


class Circle(Shape):
    def __init__(self, cx, cy, radius):
        self.cx, self.cy, self.radius = cx, cy, radius

    def Bounds(self):
        return (self.cx - self.radius, self.cy - self.radius, self.cx + self.radius, self.cy + self.radius)

    def Distance(self, x, y):
        return math.hypot(x - self.cx, y - self.cy) - self.radius


class Capsule(Shape):
    """A line from a to b with round ends, radius being half its width."""

    def __init__(self, ax, ay, bx, by, radius):
        self.ax, self.ay, self.bx, self.by, self.radius = ax, ay, bx, by, radius
        self.ex, self.ey = bx - ax, by - ay
        self.lengthSquared = self.ex * self.ex + self.ey * self.ey or 1e-12

    def Bounds(self):
        r = self.radius
        return (min(self.ax, self.bx) - r, min(self.ay, self.by) - r, max(self.ax, self.bx) + r,
                max(self.ay, self.by) + r)

    def Distance(self, x, y):
        wx, wy = x - self.ax, y - self.ay
        t = Clamp((wx * self.ex + wy * self.ey) / self.lengthSquared, 0.0, 1.0)
        return math.hypot(wx - self.ex * t, wy - self.ey * t) - self.radius


class Box(Shape):
    """A rectangle whose middle line runs from a to b, with the given half width and corner radius."""

    def __init__(self, ax, ay, bx, by, halfWidth, cornerRadius=0.0):
        self.mx, self.my = (ax + bx) / 2, (ay + by) / 2
        length = math.hypot(bx - ax, by - ay)
        self.ux, self.uy = (bx - ax) / length, (by - ay) / length
        self.halfLength, self.halfWidth, self.cornerRadius = length / 2, halfWidth, cornerRadius
        reach = self.halfLength + halfWidth
        self.bounds = (self.mx - reach, self.my - reach, self.mx + reach, self.my + reach)

    def Bounds(self):
        return self.bounds

    def Distance(self, x, y):
        dx, dy = x - self.mx, y - self.my
        u = abs(dx * self.ux + dy * self.uy) - (self.halfLength - self.cornerRadius)
        v = abs(-dx * self.uy + dy * self.ux) - (self.halfWidth - self.cornerRadius)
        outside = math.hypot(max(u, 0.0), max(v, 0.0))
        return outside + min(max(u, v), 0.0) - self.cornerRadius


class Arc(Shape):
    """A circle line of the given width from angle start to angle end (degrees, clockwise on screen)."""

    def __init__(self, cx, cy, radius, width, start, end):
        self.cx, self.cy, self.radius, self.halfWidth = cx, cy, radius, width / 2
        self.start, self.span = start, end - start
        self.ends = [(cx + radius * math.cos(math.radians(a)), cy + radius * math.sin(math.radians(a)))
                     for a in (start, end)]

    def Bounds(self):
        r = self.radius + self.halfWidth
        return (self.cx - r, self.cy - r, self.cx + r, self.cy + r)

    def Distance(self, x, y):
        angle = math.degrees(math.atan2(y - self.cy, x - self.cx))
        if (angle - self.start) % 360.0 <= self.span:
            return abs(math.hypot(x - self.cx, y - self.cy) - self.radius) - self.halfWidth
        return min(math.hypot(x - ex, y - ey) for ex, ey in self.ends) - self.halfWidth


class Polygon(Shape):
    def __init__(self, points):
        self.points = points

    def Bounds(self):
        xs = [p[0] for p in self.points]
        ys = [p[1] for p in self.points]
        return (min(xs), min(ys), max(xs), max(ys))

    def Distance(self, x, y):
        points = self.points
        best = (x - points[0][0]) ** 2 + (y - points[0][1]) ** 2
        sign = 1.0
        j = len(points) - 1
        for i in range(len(points)):
            vix, viy = points[i]
            ex, ey = points[j][0] - vix, points[j][1] - viy
            wx, wy = x - vix, y - viy
            t = Clamp((wx * ex + wy * ey) / (ex * ex + ey * ey), 0.0, 1.0)
            best = min(best, (wx - ex * t) ** 2 + (wy - ey * t) ** 2)
            above, below, left = y >= viy, y < points[j][1], ex * wy > ey * wx
            if (above and below and left) or (not above and not below and not left):
                sign = -sign
            j = i
        return sign * math.sqrt(best)


class Union(Shape):
    def __init__(self, *shapes):
        self.shapes = shapes

    def Bounds(self):
        boxes = [s.Bounds() for s in self.shapes]
        return (min(b[0] for b in boxes), min(b[1] for b in boxes), max(b[2] for b in boxes),
                max(b[3] for b in boxes))

    def Distance(self, x, y):
        return min(s.Distance(x, y) for s in self.shapes)


class Difference(Shape):
    def __init__(self, shape, removed):
        self.shape, self.removed = shape, removed

    def Bounds(self):
        return self.shape.Bounds()

    def Distance(self, x, y):
        return max(self.shape.Distance(x, y), -self.removed.Distance(x, y))


class Grown(Shape):
    """The shape made larger by the given distance on every side (rounds its corners)."""

    def __init__(self, shape, amount):
        self.shape, self.amount = shape, amount

    def Bounds(self):
        b = self.shape.Bounds()
        return (b[0] - self.amount, b[1] - self.amount, b[2] + self.amount, b[3] + self.amount)

    def Distance(self, x, y):
        return self.shape.Distance(x, y) - self.amount


class Canvas:
    def __init__(self, width, height):
        self.width, self.height = width, height
        self.pixels = bytearray(width * height * 4)

    def Paint(self, shape, colour):
        """Paints the shape over what is there, with the edge pixels partly covered."""
        left, top, right, bottom = shape.Bounds()
        x0, y0 = max(0, int(left) - 1), max(0, int(top) - 1)
        x1, y1 = min(self.width, int(right) + 2), min(self.height, int(bottom) + 2)
        red, green, blue, alpha = colour
        pixels = self.pixels
        for y in range(y0, y1):
            row = y * self.width * 4
            for x in range(x0, x1):
                cover = 0.5 - shape.Distance(x + 0.5, y + 0.5)
                if cover <= 0.0:
                    continue
                source = min(cover, 1.0) * alpha / 255.0
                i = row + x * 4
                below = pixels[i + 3] / 255.0 * (1.0 - source)
                total = source + below
                pixels[i] = round((red * source + pixels[i] * below) / total)
                pixels[i + 1] = round((green * source + pixels[i + 1] * below) / total)
                pixels[i + 2] = round((blue * source + pixels[i + 2] * below) / total)
                pixels[i + 3] = round(total * 255.0)

    def Save(self, path):
        stride = self.width * 4
        raw = bytearray()
        for y in range(self.height):
            raw.append(0)
            raw += self.pixels[y * stride:(y + 1) * stride]

        def Chunk(tag, data):
            return struct.pack(">I", len(data)) + tag + data + struct.pack(">I", zlib.crc32(tag + data) & 0xFFFFFFFF)

        header = struct.pack(">IIBBBBB", self.width, self.height, 8, 6, 0, 0, 0)
        with open(path, "wb") as file:
            file.write(b"\x89PNG\r\n\x1a\n" + Chunk(b"IHDR", header) + Chunk(b"IDAT", zlib.compress(bytes(raw), 9)) +
                       Chunk(b"IEND", b""))


def Scroll():
    canvas = Canvas(32, 32)
    paper = Union(Capsule(9, 7, 9, 25, 1.1), Capsule(23, 7, 23, 25, 1.1), Capsule(12, 11.5, 20, 11.5, 0.9),
                  Capsule(12, 15.5, 20, 15.5, 0.9), Capsule(12, 19.5, 17, 19.5, 0.9))
    rolls = Union(Capsule(6, 5.5, 26, 5.5, 2.5), Capsule(6, 26.5, 26, 26.5, 2.5))
    canvas.Paint(Union(paper, rolls), BLACK)
    return canvas


def Hourglass():
    canvas = Canvas(32, 32)
    bars = Union(Capsule(7, 4, 25, 4, 2), Capsule(7, 28, 25, 28, 2))
    left = Union(Capsule(9.5, 5, 9.5, 9, 1.2), Capsule(9.5, 9, 15, 16, 1.2), Capsule(15, 16, 9.5, 23, 1.2),
                 Capsule(9.5, 23, 9.5, 27, 1.2))
    right = Union(Capsule(22.5, 5, 22.5, 9, 1.2), Capsule(22.5, 9, 17, 16, 1.2), Capsule(17, 16, 22.5, 23, 1.2),
                  Capsule(22.5, 23, 22.5, 27, 1.2))
    sand = Union(Polygon([(12, 10.5), (20, 10.5), (16, 15)]), Polygon([(11.5, 26.5), (20.5, 26.5), (16, 21.5)]))
    canvas.Paint(Union(bars, left, right, sand), BLACK)
    return canvas


def ThumbUp(colour):
    canvas = Canvas(32, 32)
    cuff = Box(6, 14, 6, 29, 3, 1)
    fingers = Union(*[Capsule(14, y, 26, y, 2) for y in (15.5, 19.5, 23.5)], Capsule(14, 27, 24.5, 27, 1.9))
    palm = Box(11.5, 16, 17, 16, 0.01, 0)
    hand = Union(Box(15, 13, 15, 29, 4, 2), fingers, Capsule(13.5, 15, 17.5, 3.5, 2.6), palm)
    canvas.Paint(Union(cuff, hand), colour)
    return canvas


def Checkpoint():
    canvas = Canvas(980, 980)
    ring = Arc(490, 490, 400, 80, -25, 285)
    check = Union(Capsule(290, 470, 450, 650, 46), Capsule(450, 650, 801, 179, 46))
    canvas.Paint(Union(ring, check), BLACK)
    return canvas


def WrenchAndScrewdriver():
    canvas = Canvas(835, 828)
    direction = math.sqrt(0.5)
    head = Difference(Circle(612, 216, 150),
                      Union(Box(612, 216, 612 + 260 * direction, 216 - 260 * direction, 56), Circle(612, 216, 56)))
    wrench = Union(Capsule(160, 668, 540, 288, 56), head)
    screwdriver = Union(Box(128, 128, 196, 196, 36, 6), Capsule(160, 160, 440, 440, 26),
                        Box(418, 418, 468, 468, 62, 12), Box(452, 452, 700, 700, 86, 40))
    canvas.Paint(Difference(screwdriver, Grown(wrench, 22)), BLACK)
    canvas.Paint(wrench, BLACK)
    return canvas


def Warning():
    canvas = Canvas(2000, 1600)
    canvas.Paint(Grown(Polygon([(1000, 160), (140, 1450), (1860, 1450)]), 110), RED)
    mark = Union(Grown(Polygon([(925, 520), (1075, 520), (1038, 1070), (962, 1070)]), 30), Circle(1000, 1255, 100))
    canvas.Paint(mark, BLACK)
    return canvas


def Main():
    folder = os.path.dirname(os.path.abspath(__file__))
    pictures = {
        "script.png": Scroll,
        "wait.png": Hourglass,
        "thumb_up.png": lambda: ThumbUp(BLACK),
        "thumb_up_grey.png": lambda: ThumbUp(GREY),
        "checkpoint.png": Checkpoint,
        "repair.png": WrenchAndScrewdriver,
        "error.png": Warning,
    }
    for name, draw in pictures.items():
        draw().Save(os.path.join(folder, name))
        print("wrote", name)


if __name__ == "__main__":
    Main()
