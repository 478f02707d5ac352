#!/usr/bin/env python3
"""Draws the client's sample pixel art and writes assets/ (sheets, title screen, manifest.json).

Everything is drawn here from small text patterns and seeded noise, so the output is the same on
every run. Run from anywhere: python3 tools/assets_gen/make_assets.py
"""

import json
import math
import os
import random
import struct
import zlib

ROOT = os.path.normpath(os.path.join(os.path.dirname(__file__), "..", ".."))
ASSETS = os.path.join(ROOT, "assets")
CLEAR = (0, 0, 0, 0)


class Image:
    def __init__(self, width, height, fill=CLEAR):
        self.width, self.height = width, height
        self.pixels = [fill] * (width * height)

    def put(self, x, y, colour):
        if 0 <= x < self.width and 0 <= y < self.height:
            self.pixels[y * self.width + x] = colour

    def get(self, x, y):
        return self.pixels[y * self.width + x]

    def paste(self, other, x0, y0):
        for y in range(other.height):
            for x in range(other.width):
                c = other.get(x, y)
                if c[3]:
                    self.put(x0 + x, y0 + y, c)

    def save(self, name):
        path = os.path.join(ASSETS, name)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        raw = bytearray()
        for y in range(self.height):
            raw.append(0)
            for x in range(self.width):
                raw.extend(self.get(x, y))

        def chunk(kind, data):
            body = kind + data
            return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

        header = struct.pack(">IIBBBBB", self.width, self.height, 8, 6, 0, 0, 0)
        with open(path, "wb") as f:
            f.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) +
                    chunk(b"IDAT", zlib.compress(bytes(raw), 9)) + chunk(b"IEND", b""))


def rgb(hex_colour, alpha=255):
    return ((hex_colour >> 16) & 255, (hex_colour >> 8) & 255, hex_colour & 255, alpha)


def shade(colour, factor):
    return tuple(max(0, min(255, int(c * factor))) for c in colour[:3]) + (colour[3],)


def pattern(rows, palette):
    """An image from text rows; '.' is transparent, every other letter a palette entry."""
    image = Image(len(rows[0]), len(rows))
    for y, row in enumerate(rows):
        for x, letter in enumerate(row):
            if letter != ".":
                image.put(x, y, palette[letter])
    return image


def mirror(rows):
    return [row[::-1] for row in rows]


# --- characters -------------------------------------------------------------------------------
# Letters: o outline, s skin, e eye, h hair or hat, c cloth (dyed through the mask's red),
# a accent (dyed through the mask's green), w weapon, b boots.

SIDE = [
    "..hhh...",
    ".hhhhh..",
    ".hsse...",
    "..ss....",
    ".acca...",
    ".cccs...",
    "..cc....",
    "..bb....",
]
FRONT = [
    "..hhhh..",
    ".hhhhhh.",
    ".hseesh.",
    "..ssss..",
    ".acccca.",
    "s.cccc.s",
    "..c..c..",
    "..b..b..",
]
BACK = [
    "..hhhh..",
    ".hhhhhh.",
    ".hhhhhh.",
    "..hhhh..",
    ".acccca.",
    "s.cccc.s",
    "..c..c..",
    "..b..b..",
]


def side_frames():
    stand = SIDE
    walk1 = SIDE[:6] + [".c..c...", "b....b.."]
    walk2 = SIDE[:6] + ["..cc....", "..b.b..."]
    attack1 = SIDE[:4] + [".accaw..", ".cccsw..", "..cc....", "..bb...."]
    attack2 = SIDE[:4] + [".acca...", ".cccsww.", "..cc..ww", "..bb...."]
    attack2_tip = ["........"] * 5 + ["w.......", "ww......", "........"]
    return [stand, walk1, walk2, None, attack1, attack2, attack2_tip]


def facing_frames(base):
    stand = base
    walk1 = base[:6] + [".c...c..", ".b...b.."]
    walk2 = base[:6] + ["..c..c..", "..b..b.."]
    attack1 = base[:5] + ["s.ccccws", "..c..cw.", "..b..b.."]
    attack2 = base[:4] + [".acccca.", "swcccc.s", "w.c..c..", "..b..b.."]
    return [stand, walk1, walk2, None, attack1, attack2, None]


def character_block(palette, frame_rows_by_direction, size):
    """One character's block: a row of 7 frames for every direction."""
    rows = len(frame_rows_by_direction)
    block = Image(7 * size, rows * size)
    mask = Image(7 * size, rows * size)
    mask_palette = {letter: CLEAR for letter in palette}
    mask_palette["c"] = (255, 0, 0, 255)
    mask_palette["a"] = (0, 255, 0, 255)
    for row, frames in enumerate(frame_rows_by_direction):
        for column, frame in enumerate(frames):
            if frame is None:
                continue
            scale = size // len(frame)
            rows_scaled = [("".join(letter * scale for letter in line)) for line in frame for _ in range(scale)]
            block.paste(outlined(pattern(rows_scaled, palette)), column * size, row * size)
            mask.paste(pattern(rows_scaled, mask_palette), column * size, row * size)
    return block, mask


def outlined(image):
    """Adds a dark outline around the opaque pixels, inside the image's bounds."""
    out = Image(image.width, image.height)
    dark = (20, 16, 28, 255)
    for y in range(image.height):
        for x in range(image.width):
            if image.get(x, y)[3]:
                continue
            for dx, dy in ((1, 0), (-1, 0), (0, 1), (0, -1)):
                nx, ny = x + dx, y + dy
                if 0 <= nx < image.width and 0 <= ny < image.height and image.get(nx, ny)[3] and \
                        image.get(nx, ny) != dark:
                    out.put(x, y, dark)
                    break
    out.paste(image, 0, 0)
    return out


PLAYER_PALETTES = [
    # hair, skin, cloth, accent, weapon, boots
    (0x6B3E26, 0xF2C7A5, 0x3A6BD9, 0xE8D45A, 0xC9CED6, 0x4A3325),
    (0xE0B040, 0xE9B48A, 0x2E9E5B, 0x8B5A2B, 0x8B6A3E, 0x3B2A1E),
    (0x2B2B3A, 0xC98E66, 0x8E2E3E, 0xD9D9E0, 0xB06BFF, 0x222233),
    (0xD8D8E8, 0xF5D6BA, 0xE0E0F0, 0x59B7FF, 0xFFE28A, 0x5A5A70),
]


def player_palette(p):
    hair, skin, cloth, accent, weapon, boots = p
    return {"h": rgb(hair), "s": rgb(skin), "e": rgb(0x1A1420), "c": rgb(cloth), "a": rgb(accent),
            "w": rgb(weapon), "b": rgb(boots), "o": rgb(0x141018)}


def make_players():
    """sheets/chars.png and its mask: four players, 8x8 frames, layout "right"."""
    sheet, mask = Image(4 * 56, 24), Image(4 * 56, 24)
    directions = [side_frames(), facing_frames(FRONT), facing_frames(BACK)]
    for i, p in enumerate(PLAYER_PALETTES):
        block, block_mask = character_block(player_palette(p), directions, 8)
        sheet.paste(block, i * 56, 0)
        mask.paste(block_mask, i * 56, 0)
    sheet.save("sheets/chars.png")
    mask.save("sheets/chars_mask.png")


MONSTERS = {
    "slime": ([
        "........",
        "........",
        "...cc...",
        "..cccc..",
        ".ceccec.",
        ".cccccc.",
        "cccaaccc",
        ".cccccc.",
    ], {"c": rgb(0x58D06A), "e": rgb(0x102010), "a": rgb(0x9CF2A8)}),
    "skeleton": ([
        "..ssss..",
        ".seesss.",
        ".sssss..",
        "..s.s...",
        ".sssss..",
        "s.sss.s.",
        "..s.s...",
        ".ss.ss..",
    ], {"s": rgb(0xE8E4D0), "e": rgb(0x301018)}),
    "bat": ([
        "........",
        "c......c",
        "cc.cc.cc",
        "ccceecc.",
        ".cccccc.",
        "..c..c..",
        "........",
        "........",
    ], {"c": rgb(0x6A4A8A), "e": rgb(0xFF4040)}),
    "goblin": ([
        "........",
        "s.ssss.s",
        ".seses..",
        "..ssss..",
        ".cccccw.",
        "s.ccc.w.",
        "..c.c...",
        ".bb.bb..",
    ], {"s": rgb(0x7FB040), "e": rgb(0xFFE040), "c": rgb(0x8A5A30), "w": rgb(0xA0A0A8),
        "b": rgb(0x3A2A18)}),
}


def monster_frames(rows):
    bob = ["........"] + rows[:-1]
    lunge = [row[1:] + "." for row in rows]
    return [rows, bob, rows, None, lunge, bob, None]


def make_monsters():
    """sheets/monsters.png: 8x8 frames in layout "down" (front row first), and a 16x16 boss."""
    sheet = Image(4 * 56, 24)
    for i, (rows, palette) in enumerate(MONSTERS.values()):
        front = monster_frames(rows)
        side = monster_frames(mirror(rows))
        block, _ = character_block(palette, [front, side, front], 8)
        sheet.paste(block, i * 56, 0)
    sheet.save("sheets/monsters.png")

    rows, palette = MONSTERS["goblin"]
    palette = dict(palette, s=rgb(0xB04040), c=rgb(0x402060))
    block, _ = character_block(palette, [monster_frames(rows), monster_frames(mirror(rows)),
                                         monster_frames(rows)], 16)
    block.save("sheets/boss.png")


# --- ground and objects -----------------------------------------------------------------------

def noise_tile(rng, size, base, spots, spot_chance):
    tile = Image(size, size)
    for y in range(size):
        for x in range(size):
            colour = base
            if rng.random() < spot_chance:
                colour = rng.choice(spots)
            tile.put(x, y, colour)
    return tile


def make_ground():
    """sheets/ground.png: 8x8 ground tiles, 16 a row."""
    rng = random.Random(2101)
    grass, dirt, sand = rgb(0x3F8F3A), rgb(0x7A5A3A), rgb(0xD8C47A)
    water, lava, snow = rgb(0x2A5FB0), rgb(0xD8461E), rgb(0xE8EEF4)
    stone, wood, dark = rgb(0x70707A), rgb(0x8A6038), rgb(0x1E1A28)
    tiles = [
        noise_tile(rng, 8, grass, [shade(grass, 1.2), shade(grass, 0.8)], 0.25),
        noise_tile(rng, 8, grass, [shade(grass, 1.3), rgb(0xE8E060)], 0.12),
        noise_tile(rng, 8, shade(grass, 0.85), [shade(grass, 0.7), shade(grass, 1.05)], 0.3),
        noise_tile(rng, 8, dirt, [shade(dirt, 1.2), shade(dirt, 0.8)], 0.3),
        noise_tile(rng, 8, sand, [shade(sand, 1.1), shade(sand, 0.9)], 0.25),
        noise_tile(rng, 8, snow, [rgb(0xFFFFFF), rgb(0xC8D4E0)], 0.2),
        noise_tile(rng, 8, dark, [shade(dark, 1.4)], 0.1),
        Image(8, 8, rgb(0x000000)),
    ]
    for frame in range(4):  # water, animated
        tile = Image(8, 8, water)
        for y in range(8):
            for x in range(8):
                if (x + 2 * y + 2 * frame) % 8 == 0:
                    tile.put(x, y, shade(water, 1.35))
        tiles.append(tile)
    for frame in range(2):  # lava, animated
        tiles.append(noise_tile(random.Random(77 + frame), 8, lava, [rgb(0xFFB030), shade(lava, 0.7)], 0.3))
    floor = Image(8, 8, stone)  # stone floor with joints
    for i in range(8):
        floor.put(i, 0, shade(stone, 0.7))
        floor.put(0, i, shade(stone, 0.7))
        floor.put(i, 4, shade(stone, 0.8))
    tiles.append(floor)
    planks = Image(8, 8, wood)
    for x in range(8):
        planks.put(x, 3, shade(wood, 0.7))
        planks.put(x, 7, shade(wood, 0.7))
    planks.put(2, 1, shade(wood, 0.6))
    planks.put(6, 5, shade(wood, 0.6))
    tiles.append(planks)
    sheet = Image(16 * 8, 2 * 8)
    for i, tile in enumerate(tiles):
        sheet.paste(tile, (i % 16) * 8, (i // 16) * 8)
    sheet.save("sheets/ground.png")


OBJECTS = [
    (["oooooooo", "sssoosss", "sssoosss", "oooooooo", "osssssso", "osssssso", "oooooooo", "sssoosss"],
     {"o": rgb(0x3A3A44), "s": rgb(0x8A8A96)}),  # wall
    (["...gg...", "..gggg..", ".gggGgg.", "gggggggg", ".ggGggg.", "...tt...", "...tt...", "..tttt.."],
     {"g": rgb(0x2F7A34), "G": rgb(0x5FB05A), "t": rgb(0x6A4422)}),  # tree
    (["........", "........", "...rr...", "..rRrr..", ".rrrrrr.", ".rrrrRr.", "rrrrrrrr", "........"],
     {"r": rgb(0x7A7A80), "R": rgb(0xA8A8B0)}),  # rock
    (["........", "........", ".bbbbbb.", "bbyyyybb", "bwwyywwb", "bwwwwwwb", "bbbbbbbb", "........"],
     {"b": rgb(0x5A3A1A), "w": rgb(0x9A6A34), "y": rgb(0xE8C040)}),  # chest
    (["..pppp..", ".pPPPPp.", "pPpppPPp", "pPpWWpPp", "pPpWWpPp", "pPPppPPp", ".pPPPPp.", "..pppp.."],
     {"p": rgb(0x5A2A9A), "P": rgb(0xA060FF), "W": rgb(0xF0E0FF)}),  # portal
    (["........", ".wwwwww.", ".wkkkkw.", ".wwwwww.", "...ww...", "...ww...", "...ww...", "..gggg.."],
     {"w": rgb(0xA07040), "k": rgb(0x3A2A1A), "g": rgb(0x3F8F3A)}),  # sign
    (["...f....", "..fFf...", "..fYf...", "...w....", "...w....", "...w....", "...w....", "..www..."],
     {"f": rgb(0xFF7020), "F": rgb(0xFFC040), "Y": rgb(0xFFF0A0), "w": rgb(0x6A4422)}),  # torch
    (["........", "........", "...bb...", "..bBBb..", "..bBBb..", "...bb...", "........", "........"],
     {"b": rgb(0x40A0FF), "B": rgb(0xE0F4FF)}),  # magic bolt
    (["........", "........", "........", "f.....h.", "wwwwwwhh", "f.....h.", "........", "........"],
     {"w": rgb(0x8A6038), "h": rgb(0xC0C0C8), "f": rgb(0xE0E0E0)}),  # arrow
    (["........", "..ooo...", ".oyyyo..", "oyYYyyo.", ".oyyyo..", "..ooo...", "........", "........"],
     {"o": rgb(0xD8461E), "y": rgb(0xFFA020), "Y": rgb(0xFFF080)}),  # fireball
    (["......ss", ".....sS.", "....sS..", "...sS...", "g.sS....", ".gg.....", ".hg.....", "h..g...."],
     {"s": rgb(0x9098A8), "S": rgb(0xE0E8F0), "g": rgb(0xC09030), "h": rgb(0x6A4422)}),  # sword
    (["...cc...", "...gg...", "..grrg..", ".grrrrg.", ".grRrrg.", ".grrrrg.", "..gggg..", "........"],
     {"c": rgb(0x8A6038), "g": rgb(0xD0E0F0), "r": rgb(0xE02040), "R": rgb(0xFF90A0)}),  # health potion
    (["...cc...", "...gg...", "..gbbg..", ".gbbbbg.", ".gbBbbg.", ".gbbbbg.", "..gggg..", "........"],
     {"c": rgb(0x8A6038), "g": rgb(0xD0E0F0), "b": rgb(0x2050E0), "B": rgb(0x90B0FF)}),  # magic potion
    (["........", "...tt...", "..bttb..", ".bbbbbb.", "bbbBbbbb", "bbbbbbbb", ".bbbbbb.", "........"],
     {"t": rgb(0xC0A060), "b": rgb(0x8A5A2A), "B": rgb(0xB07A3A)}),  # loot bag
    (["..ssss..", ".ssssss.", ".seesse.", ".ssssss.", "..s..s..", "..ssss..", "........", "........"],
     {"s": rgb(0xE8E4D0), "e": rgb(0x1A1010)}),  # skull
    (["........", "..gg.gg.", ".gGgggGg", ".ggggggg", "..gggGg.", "...ggg..", "........", "........"],
     {"g": rgb(0x3A7A30), "G": rgb(0x70B858)}),  # bush
]


def make_objects():
    """sheets/objects.png: 8x8 walls, scenery, projectiles and items."""
    sheet = Image(16 * 8, 8)
    for i, (rows, palette) in enumerate(OBJECTS):
        sheet.paste(outlined(pattern(rows, palette)) if i not in (0, 7) else pattern(rows, palette), i * 8, 0)
    sheet.save("sheets/objects.png")


# --- interface ---------------------------------------------------------------------------------

def icon(size, colour, shape, rng):
    """A small round or square badge with a mark, for interface and condition icons."""
    image = Image(size, size)
    centre = (size - 1) / 2
    for y in range(size):
        for x in range(size):
            d = ((x - centre) ** 2 + (y - centre) ** 2) ** 0.5
            if shape == "round" and d <= size / 2 - 0.5:
                image.put(x, y, colour if d < size / 2 - 1.5 else shade(colour, 0.55))
            elif shape == "square" and 0 < x < size - 1 and 0 < y < size - 1:
                image.put(x, y, colour if 1 < x < size - 2 and 1 < y < size - 2 else shade(colour, 0.55))
            elif shape == "gem" and abs(x - centre) + abs(y - centre) <= size / 2 - 0.5:
                image.put(x, y, colour if abs(x - centre) + abs(y - centre) < size / 2 - 1.5 else shade(colour, 0.55))
    mark = shade(colour, 1.6)
    for _ in range(max(1, size // 4)):
        image.put(rng.randrange(size // 4, size - size // 4), rng.randrange(size // 4, size - size // 4), mark)
    return image


def icon_sheet(name, cell, columns, rows, seed, marker_at=None):
    rng = random.Random(seed)
    hues = [0xE04848, 0xE8A040, 0xE8D848, 0x58C058, 0x48B8D8, 0x4868E0, 0x9858E0, 0xD858B0, 0xB0B0B8]
    shapes = ["round", "square", "gem"]
    sheet = Image(columns * cell, rows * cell)
    for k in range(columns * rows):
        sheet.paste(icon(cell, rgb(rng.choice(hues)), rng.choice(shapes), rng), (k % columns) * cell,
                    (k // columns) * cell)
    if marker_at is not None:  # the minimap's player marker: an arrow pointing up
        x0, y0 = (marker_at % columns) * cell, (marker_at // columns) * cell
        arrow = pattern(["...ww...", "..wwww..", ".wwwwww.", "wwwwwwww", "...ww...", "...ww...",
                         "...ww...", "...ww..."], {"w": rgb(0xFFFFFF)})
        for y in range(cell):
            for x in range(cell):
                sheet.put(x0 + x, y0 + y, CLEAR)
        sheet.paste(arrow, x0, y0)
    sheet.save(name)


def make_interface():
    icon_sheet("sheets/interface.png", 8, 16, 4, 3108, marker_at=54)
    icon_sheet("sheets/conditions.png", 8, 16, 2, 5108)
    icon_sheet("sheets/conditions_big.png", 16, 8, 2, 5109)
    icon_sheet("sheets/items.png", 8, 16, 16, 8101)


def make_textiles():
    """Cloth patterns for dyes: sheets/textile{4,5,9,10}.png, cells of that size."""
    colours = [(0xC03040, 0xF0D0D8), (0x3050C0, 0xD0E0FF), (0x30A050, 0x102810), (0xE0B030, 0x603010),
               (0x202028, 0xA0A0B0), (0x8040C0, 0xF0E060), (0xF0F0F0, 0x404040), (0x40A0A0, 0xE06030)]
    for size in (4, 5, 9, 10):
        sheet = Image(8 * size, size)
        for k, (a, b) in enumerate(colours):
            for y in range(size):
                for x in range(size):
                    kind = k % 4
                    on = [(x + y) % 2 == 0, y % 2 == 0, (x // 2 + y // 2) % 2 == 0, x == y or x + y == size - 1][kind]
                    sheet.put(k * size + x, y, rgb(a if on else b))
        sheet.save("sheets/textile%d.png" % size)


def make_ground_masks():
    """4x4 alpha masks of a quadrant's blend, drawn for the up-right quadrant (side A up, B right)."""
    masks = {
        "inner": [["XXXX", "XXXX", "XXXX", "XXXX"], ["XXX.", "XXXX", "XXXX", "XXXX"]],
        "sides": [["XXXX", "XX..", "....", "...."], ["XXXX", "X.X.", "....", "...."]],
        "outer": [["XXXX", ".XXX", "..XX", "...X"], ["XXXX", "..XX", "...X", "...X"]],
        "innerP1": [["XX..", "X...", "....", "...."], ["X...", "....", "....", "...."]],
        "innerP2": [["XXX.", "XX..", "X...", "...."], ["XXXX", "XX..", "X...", "X..."]],
    }
    for name, cells in masks.items():
        sheet = Image(4 * len(cells), 4)
        for k, rows in enumerate(cells):
            sheet.paste(pattern(rows, {"X": (255, 255, 255, 255)}), k * 4, 0)
        sheet.save("sheets/masks/%s.png" % name)


EMOTES = [
    (["..yyyy..", ".yyyyyy.", "yykyykyy", "yyyyyyyy", "ykyyyyky", "yykkkkyy", ".yyyyyy.", "..yyyy.."], {}),
    (["........", ".rr..rr.", "rRrrrrrr", "rrrrrrrr", ".rrrrrr.", "..rrrr..", "...rr...", "........"], {}),
    (["........", "........", "..r..r..", ".rrrrrr.", ".rrrrrr.", "..rrrr..", "...rr...", "........"], {}),
    (["..yyyy..", ".yyyyyy.", "yykyykyy", "yyyyyyyy", "yyyyyyyy", "yykkkkyy", ".ykyyky.", "..yyyy.."], {}),
    (["..yyyy..", ".yyyyyy.", "ykkyykky", "yyyyyyyy", "yyykkyyy", "yykyykyy", ".yyyyyy.", "..yyyy.."], {}),
    (["...w....", "..www...", ".wwwww..", "wwwwwww.", "...w....", "...w....", "...w....", "........"], {}),
]


def make_emotes():
    palette = {"y": rgb(0xF8D040), "k": rgb(0x302010), "r": rgb(0xE83050), "R": rgb(0xFFA0B0),
               "w": rgb(0xF0F0F0)}
    sheet = Image(8 * 8, 8)
    for k, (rows, _) in enumerate(EMOTES):
        sheet.paste(outlined(pattern(rows, palette)), k * 8, 0)
    sheet.save("sheets/emotes.png")


def make_title():
    """screens/title.png: a night landscape with a keep on a hill."""
    rng = random.Random(9108)
    width, height = 320, 180
    image = Image(width, height)
    top, bottom = rgb(0x0C0915), rgb(0x3A2A5A)
    for y in range(height):
        t = y / (height - 1)
        colour = tuple(int(top[i] + (bottom[i] - top[i]) * t) for i in range(3)) + (255,)
        for x in range(width):
            image.put(x, y, colour)
    for _ in range(90):
        x, y = rng.randrange(width), rng.randrange(height // 2)
        image.put(x, y, rgb(rng.choice([0xF1ECFF, 0xB3A9CC, 0xFFE8A0])))
    for y in range(-10, 11):  # moon
        for x in range(-10, 11):
            if x * x + y * y <= 100:
                image.put(250 + x, 40 + y, rgb(0xF4EEDC if (x - 3) ** 2 + (y + 2) ** 2 > 20 else 0xE0D8C0))
    for layer, (colour, base, amplitude) in enumerate([(0x2C2244, 120, 14), (0x1E1830, 138, 10), (0x120E1E, 156, 6)]):
        phase = rng.random() * 6.28
        for x in range(width):
            ridge = int(base + amplitude * math.sin(x / (23 + 9 * layer) + phase) +
                        amplitude * 0.5 * math.sin(x / 7.0 + 2 * phase))
            for y in range(ridge, height):
                image.put(x, y, rgb(colour))
    keep = rgb(0x120E1E)
    for x in range(96, 136):  # the keep on the middle hill
        for y in range(92, 170):
            image.put(x, y, keep)
    for x in range(88, 104):
        for y in range(78, 170):
            image.put(x, y, keep)
    for x in range(128, 144):
        for y in range(82, 170):
            image.put(x, y, keep)
    for x in range(88, 144, 4):  # battlements
        image.put(x, 77 if x < 104 else (81 if x >= 128 else 91), keep)
        image.put(x + 1, 77 if x < 104 else (81 if x >= 128 else 91), keep)
    for (x, y) in [(94, 90), (134, 96), (112, 104), (120, 104)]:  # lit windows
        for dy in range(3):
            image.put(x, y + dy, rgb(0xFFA36B))
            image.put(x + 1, y + dy, rgb(0xFFA36B))
    image.save("screens/title.png")


def write_manifest():
    def image_set(name, file, w, h):
        return {"name": name, "file": file, "w": w, "h": h}

    def animated(name, file, mask, w, h, sheet_w, sheet_h, direction):
        return {"name": name, "file": file, "mask": mask, "w": w, "h": h, "sheet_w": sheet_w,
                "sheet_h": sheet_h, "dir": direction}

    manifest = {
        "image_sets": [
            image_set("ground", "sheets/ground.png", 8, 8),
            image_set("objects", "sheets/objects.png", 8, 8),
            image_set("lofiChar8x8", "sheets/chars.png", 8, 8),
            image_set("lofiInterface", "sheets/interface.png", 8, 8),
            image_set("lofiInterface2", "sheets/conditions.png", 8, 8),
            image_set("lofiInterfaceBig", "sheets/conditions_big.png", 16, 16),
            image_set("lofiObj3", "sheets/items.png", 8, 8),
            image_set("emotes", "sheets/emotes.png", 8, 8),
            image_set("textile4x4", "sheets/textile4.png", 4, 4),
            image_set("textile5x5", "sheets/textile5.png", 5, 5),
            image_set("textile9x9", "sheets/textile9.png", 9, 9),
            image_set("textile10x10", "sheets/textile10.png", 10, 10),
            image_set("inner_mask", "sheets/masks/inner.png", 4, 4),
            image_set("sides_mask", "sheets/masks/sides.png", 4, 4),
            image_set("outer_mask", "sheets/masks/outer.png", 4, 4),
            image_set("innerP1_mask", "sheets/masks/innerP1.png", 4, 4),
            image_set("innerP2_mask", "sheets/masks/innerP2.png", 4, 4),
            image_set("invisible", None, 8, 8),
        ],
        "animated_chars": [
            animated("players", "sheets/chars.png", "sheets/chars_mask.png", 8, 8, 56, 24, "right"),
            animated("monsters", "sheets/monsters.png", None, 8, 8, 56, 24, "down"),
            animated("boss", "sheets/boss.png", None, 16, 16, 112, 48, "down"),
        ],
        "models": [{"name": "crate", "file": "models/crate.obj"}],
        "particles": "xml/particles.xml",
        "ground_xml": ["xml/grounds.xml"],
        "object_xml": ["xml/objects.xml", "xml/classes.xml", "xml/items.xml"],
        "region_xml": [],
        "fonts": {"regular": "fonts/DejaVuSans.ttf", "bold": "fonts/DejaVuSans-Bold.ttf"},
        "screens": {"title": "screens/title.png"},
        "emotes": [
            {"code": ":smile:", "frames": [["emotes", 0]], "scale": 1.0},
            {"code": ":heart:", "frames": [["emotes", 1], ["emotes", 2]], "scale": 1.0},
            {"code": ":grin:", "frames": [["emotes", 3]]},
            {"code": ":wow:", "frames": [["emotes", 4]], "scale": 1.5},
            {"code": ":up:", "frames": [["emotes", 5]]},
        ],
    }
    with open(os.path.join(ASSETS, "manifest.json"), "w") as f:
        json.dump(manifest, f, indent=2)
        f.write("\n")


def main():
    make_players()
    make_monsters()
    make_ground()
    make_objects()
    make_interface()
    make_textiles()
    make_ground_masks()
    make_emotes()
    make_title()
    write_manifest()


if __name__ == "__main__":
    main()
