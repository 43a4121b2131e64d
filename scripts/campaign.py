#!/usr/bin/env python3
"""The campaign scripts' helper (scripts/damage.sh --fields, scripts/random-play.sh).

  campaign.py fields FILE                 the fields of a file without a type tree by its
                                          own layout: a save file, a user defaults file, the
                                          vendor identifier, a sound resource file's headers,
                                          or (without a layout) a file's 32-bit words
  campaign.py inner FILE LISTING          the fields of the layouts held inside a typed
                                          file's fields (a font's tables), from its listing
  campaign.py cases --seed S --cases N --size BYTES [--full] [--paths REGEX] LISTING
                                          the damage cases of a file: its fields, each with
                                          the values that break code, every distinct
                                          (class, field path) once before any twice (only
                                          the field paths the expression finds, when given)
  campaign.py coverage LISTING CASES      how many of the listing's distinct (class, field
                                          path) the cases cover
  campaign.py apply FILE OFFSET SIZE KIND TYPE VALUE
                                          sets one number of the file (a save is
                                          unscrambled and scrambled again)
  campaign.py save-values FILE            what a save holds that a player relies on
  campaign.py script SEED OUT [BACKBONE]  a seeded random touch script and its quit
  campaign.py captures SCRIPT FOLDER      the --capture-at options of a run of the script
                                          (one word a line): a frame a second, into the folder
  campaign.py check RUN-LOG SCRIPT SAVE-BEFORE SAVE-AFTER RELAUNCH-LOG
                                          what a random-play run must keep, and what its
                                          screens showed against what the store kept

A field line has the tab-separated columns of serialized-dump --fields: file
offset, byte size, kind (value, count or length), type, object, class, field
path, value. Each case line adds the value to set and whether it is hostile
(out of any range a sane file holds) or plain (0, 1, -1 of a signed value,
any value of a bit set, and a text's length shortened within its padding).
"""
import bisect
import os
import random
import re
import struct
import sys

INT_MIN, INT_MAX = -(2 ** 31), 2 ** 31 - 1
LARGE_COUNT = 1 << 24

# ---------------------------------------------------------------------------
# Save files: the store name's bytes, then the body (game/services/SaveData.cpp,
# SaveStream.cpp), every byte XORed with the name's characters.

SCRAMBLE_NUMERATOR, SCRAMBLE_DENOMINATOR, SCRAMBLE_STRIDE = 1, 3, 5


def save_name(path):
    base = os.path.basename(path)
    for extension in (".sav.previous", ".sav"):
        if base.endswith(extension):
            return base[: -len(extension)]
    return None


def scramble(name, data):
    units = [u & 0xFF for u in struct.unpack("<%dH" % (len(name.encode("utf-16-le")) // 2), name.encode("utf-16-le"))]
    n = len(units)
    if n == 0:
        return bytearray(data)
    out = bytearray(data)
    p = n * SCRAMBLE_NUMERATOR // SCRAMBLE_DENOMINATOR
    for i in range(len(out)):
        out[i] ^= units[p]
        p = p + SCRAMBLE_STRIDE if p + SCRAMBLE_STRIDE < n else 0
    return out


class Cut(Exception):
    pass


class SaveWalk:
    """Walks an unscrambled save body and lists its numbers."""

    def __init__(self, data, header):
        self.data, self.pos, self.fields = data, header, []
        self.values = {"coins": None, "ints": {}, "floats": {}, "strings": {}, "highscores": {}}

    def take(self, size):
        if len(self.data) - self.pos < size:
            raise Cut()
        at = self.pos
        self.pos += size
        return at

    def number(self, fmt, kind, typ, path):
        size = struct.calcsize(fmt)
        at = self.take(size)
        value = struct.unpack_from(fmt, self.data, at)[0]
        self.fields.append((at, size, kind, typ, "save", "SaveData", path, value))
        return value

    def text(self, path):
        at = self.pos
        length, shift = 0, 0
        while True:
            if shift == 35:
                raise Cut()
            b = self.data[self.take(1)]
            length |= (b & 0x7F) << shift
            shift += 7
            if not b & 0x80:
                break
        self.fields.append((at, self.pos - at, "length", "varint", "save", "SaveData", path, length))
        start = self.take(length)
        return self.data[start : start + length].decode("utf-8", "replace")

    def walk(self):
        v = self.values
        try:
            v["coins"] = self.number("<i", "value", "int", "Coins")
            n = self.number("<i", "count", "int", "Ints")
            for _ in range(max(n, 0)):
                key = self.text("Ints.key")
                v["ints"][key] = self.number("<i", "value", "int", "Ints[%s]" % key)
            n = self.number("<i", "count", "int", "Floats")
            for _ in range(max(n, 0)):
                key = self.text("Floats.key")
                v["floats"][key] = self.number("<f", "value", "float", "Floats[%s]" % key)
            n = self.number("<i", "count", "int", "Strings")
            for _ in range(max(n, 0)):
                key = self.text("Strings.key")
                v["strings"][key] = self.text("Strings[%s].Text" % key)
                self.number("<q", "value", "SInt64", "Strings[%s].Time" % key)
            if len(self.data) - self.pos < 4:
                return
            n = self.number("<i", "count", "int", "Stats")
            for _ in range(max(n, 0)):
                key = self.text("Stats.key")
                for part in ("Total", "RunBest", "MaxSingle"):
                    self.number("<i", "value", "int", "Stats[%s].%s" % (key, part))
                m = self.number("<i", "count", "int", "Stats[%s].ByName" % key)
                for _ in range(max(m, 0)):
                    name = self.text("Stats[%s].ByName.key" % key)
                    for part in ("Total", "RunBest", "MaxSingle"):
                        self.number("<i", "value", "int", "Stats[%s].ByName[%s].%s" % (key, name, part))
            if len(self.data) - self.pos < 4:
                return
            n = self.number("<i", "count", "int", "HighScores")
            for _ in range(max(n, 0)):
                key = self.text("HighScores.key")
                rows = []
                m = self.number("<i", "count", "int", "HighScores[%s].Entries" % key)
                for k in range(max(m, 0)):
                    entry = "HighScores[%s].Entries[%d]" % (key, k)
                    name = self.text(entry + ".Name")
                    score = self.number("<f", "value", "float", entry + ".Score")
                    self.number("<i", "value", "int", entry + ".RankNumber")
                    self.number("<B", "value", "bool", entry + ".Submitted")
                    rows.append((name, score))
                v["highscores"][key] = rows
            if len(self.data) - self.pos < 4:
                return
            n = self.number("<i", "count", "int", "MergedDevices")
            for _ in range(max(n, 0)):
                self.text("MergedDevices.name")
            if len(self.data) - self.pos < 4:
                return
            self.number("<i", "value", "int", "CreationMark")
            if len(self.data) - self.pos < 8:
                return
            self.number("<q", "value", "SInt64", "Created")
        except Cut:
            pass


def read_save(path):
    name = save_name(path)
    data = scramble(name, open(path, "rb").read())
    header = len(name.encode("utf-8"))
    walk = SaveWalk(bytes(data), header)
    if data[:header] == name.encode("utf-8"):
        walk.walk()
    return walk


# ---------------------------------------------------------------------------
# User defaults: an XML property list; its numbers are the texts of its
# <integer> and <real> elements, under the key before them.

PLIST_NUMBER = re.compile(rb"<key>([^<]*)</key>\s*<(integer|real)>([^<]*)</\2>")


def plist_fields(data):
    fields = []
    for m in PLIST_NUMBER.finditer(data):
        fields.append((m.start(3), m.end(3) - m.start(3), "value", "plist-" + m.group(2).decode(), "defaults",
                       "plist", m.group(1).decode("utf-8", "replace"), m.group(3).decode("utf-8", "replace")))
    return fields


PLIST_STRING = re.compile(rb"<key>([^<]*)</key>\s*<string>([^<]*)</string>")
PLIST_HEADER = re.compile(rb"<\?xml[^>]*\?>")


def plist_text_fields(data):
    # Its texts, and the XML header as a text of its own.
    fields = [(m.start(2), m.end(2) - m.start(2), "value", "text", "defaults", "plist", m.group(1).decode("utf-8", "replace"),
               m.group(2).decode("utf-8", "replace")) for m in PLIST_STRING.finditer(data)]
    m = PLIST_HEADER.search(data)
    if m:
        fields.append((m.start(), m.end() - m.start(), "value", "text", "defaults", "plist", "xml header",
                       m.group(0).decode("utf-8", "replace")))
    return fields


def identifier_fields(data):
    # The vendor identifier: one text, the line of a UUID.
    text = data.rstrip(b"\n")
    return [(0, len(text), "value", "text", "identifier", "vendor-identifier", "identifier", text.decode("utf-8", "replace"))]


def wave_fields(data, base=0, owner="resource"):
    # The sounds of a resource file, each a RIFF WAVE: the RIFF size, the
    # format chunk's numbers and each chunk's size.
    fields = []
    at = data.find(b"RIFF")
    while at >= 0 and at + 12 <= len(data):
        if data[at + 8 : at + 12] != b"WAVE":
            at = data.find(b"RIFF", at + 4)
            continue
        fields.append((base + at + 4, 4, "length", "unsigned int", owner, "WAVE", "RIFF.size",
                       struct.unpack_from("<I", data, at + 4)[0]))
        riff_end = min(len(data), at + 8 + struct.unpack_from("<I", data, at + 4)[0])
        p = at + 12
        while p + 8 <= riff_end:
            tag = data[p : p + 4].decode("latin-1")
            size = struct.unpack_from("<I", data, p + 4)[0]
            fields.append((base + p + 4, 4, "length", "unsigned int", owner, "WAVE", tag.strip() + ".size", size))
            if tag == "fmt " and p + 8 + 16 <= len(data):
                for off, width, name in ((0, 2, "format"), (2, 2, "channels"), (4, 4, "sampleRate"), (8, 4, "byteRate"),
                                         (12, 2, "blockAlign"), (14, 2, "bitsPerSample")):
                    value = int.from_bytes(data[p + 8 + off : p + 8 + off + width], "little")
                    fields.append((base + p + 8 + off, width, "value", "UInt16" if width == 2 else "unsigned int",
                                   owner, "WAVE", "fmt." + name, value))
            p += 8 + size + (size & 1)
        at = data.find(b"RIFF", max(riff_end, at + 4))
    return fields


def font_fields(data, base, owner):
    # A TrueType font's tables: the table count, each table's offset and
    # length, and the numbers of head, hhea and maxp that size the rest
    # (big-endian, as the font holds them).
    fields = []
    if len(data) < 12:
        return fields
    count = struct.unpack_from(">H", data, 4)[0]
    fields.append((base + 4, 2, "count", "UInt16BE", owner, "Font", "m_FontData.numTables", count))
    tables = {}
    for i in range(count):
        r = 12 + 16 * i
        if r + 16 > len(data):
            break
        tag = data[r : r + 4].decode("latin-1")
        offset, length = struct.unpack_from(">II", data, r + 8)
        tables[tag] = offset
        fields.append((base + r + 8, 4, "value", "UInt32BE", owner, "Font", "m_FontData.table[%s].offset" % tag, offset))
        fields.append((base + r + 12, 4, "length", "UInt32BE", owner, "Font", "m_FontData.table[%s].length" % tag, length))
    layout = {"head": ((18, 2, "unitsPerEm"), (50, 2, "indexToLocFormat")),
              "hhea": ((4, 2, "ascender"), (6, 2, "descender"), (34, 2, "numberOfHMetrics")),
              "maxp": ((4, 2, "numGlyphs"),)}
    for tag, items in layout.items():
        if tag not in tables:
            continue
        for off, width, name in items:
            at = tables[tag] + off
            if at + width <= len(data):
                fields.append((base + at, width, "count" if name.startswith("num") else "value", "UInt16BE", owner,
                               "Font", "m_FontData.%s.%s" % (tag, name), struct.unpack_from(">H", data, at)[0]))
    return fields


def inner_fields(path, listing):
    # The byte arrays of a typed file that hold layouts of their own: a
    # font's data (m_FontData), from the array's count in the listing.
    data = open(path, "rb").read()
    out = []
    for line in open(listing, encoding="utf-8", errors="replace"):
        c = line.rstrip("\n").split("\t")
        if len(c) == 8 and c[2] == "count" and c[6] == "m_FontData.Array" and c[0].isdigit():
            start, length = int(c[0]) + 4, int(c[7])
            out += font_fields(data[start : start + length], start, c[4])
    return out


def word_fields(data):
    # A file without a layout of its own here: its aligned 32-bit words, at
    # most 4096 of them, spread over the file.
    count = len(data) // 4
    step = max(1, count // 4096)
    return [(i * 4, 4, "value", "word", "file", "-", "word@%d" % (i * 4), struct.unpack_from("<I", data, i * 4)[0])
            for i in range(0, count, step)]


def list_fields(path):
    data = open(path, "rb").read()
    if save_name(path) is not None:
        return read_save(path).fields
    if path.endswith(".plist"):
        return plist_fields(data) + plist_text_fields(data)
    if os.path.basename(path) == ".vendor-identifier":
        return identifier_fields(data)
    if data[:4] == b"RIFF" or path.endswith(".resource"):
        return wave_fields(data) or word_fields(data)
    return word_fields(data)


def print_fields(fields):
    for f in fields:
        print("\t".join(str(c) for c in f))


# ---------------------------------------------------------------------------
# The cases: for each sampled field, the values that break code.

ENUM_LIKE = re.compile(r"(type|mode|format|kind|filter|wrap|topology|dimension|space|method|quality|usage|state|"
                       r"layer|index|count|size|rank|number|level|length|width|height|capacity|padding)$", re.I)


def field_key(cls, path):
    # A file without a layout has one field: its words.
    if path.startswith("word@"):
        return cls + ".word"
    return cls + "." + re.sub(r"\[[^\]]*\]", "[]", path)


def text_values(path, was):
    """(value, hostile) pairs for a text field of a home file: texts a sane
    file never holds there."""
    out = [("", True), ("x" * 100000, True), ("\udcff\udcfe", True), ("<", True), ("12", True)]
    if path == "xml header":
        out = [("", True), ('<?xmk versio="1.0" encodin="UTF-8"?>', True), ('<?xml version="9.0" encoding="EBCDIC"?>', True)]
    elif path == "identifier":
        out = [("", True), ("not-an-identifier", True), ("00000000-0000-0000-0000-000000000000", True), ("x" * 100000, True)]
    return [(v, h) for v, h in out if v != was]


def values_for(kind, typ, value, past, room, references=()):
    """(value, hostile) pairs for a field; past is one beyond the largest
    value the field takes in the file (an enumeration's next), room the
    bytes from the field to the file's end, references the values that
    point a reference elsewhere (an object of another class, one that
    closes a cycle). The field's own value is never among them."""
    out = values_unfiltered(kind, typ, value, past, room) + [r if isinstance(r, tuple) else (r, True) for r in references]
    seen, kept = set(), []
    for v, hostile in out:
        key = repr(v)
        if key in seen or same_value(v, value):
            continue
        seen.add(key)
        kept.append((v, hostile))
    return kept


def same_value(v, was):
    try:
        if isinstance(v, float):
            w = float(was)
            return v == w or (v != v and w != w)
        if isinstance(v, int):
            return v == int(was)
        return str(v) == str(was)
    except (TypeError, ValueError):
        return False


def values_unfiltered(kind, typ, value, past, room):
    # A count or length one more and one less than it holds (the nearest
    # values that break the layout), beside the values that break code.
    near = []
    try:
        held = int(value)
        near = [(held + 1, True), (held - 1, True)] if held > 0 else [(held + 1, True)]
    except (TypeError, ValueError):
        pass
    if kind in ("count", "length"):
        if typ == "varint":
            return [(0, False), (1, False), (127, True), (INT_MAX, True), (0xFFFFFFFF, True), (room + 1, True)] + near
        if typ in ("UInt16BE", "UInt16"):
            return [(0, False), (1, False), (0xFFFF, True)] + [(v, h) for v, h in near if 0 <= v <= 0xFFFF]
        if typ in ("UInt32BE", "unsigned int"):
            return [(0, False), (1, False), (0xFFFFFFFF, True), (LARGE_COUNT, True), (room + 1, True)] + \
                [(v, h) for v, h in near if v >= 0]
        return [(0, False), (1, False), (-1, True), (INT_MIN, True), (INT_MAX, True), (LARGE_COUNT, True),
                (room + 1, True)] + near
    if typ == "text":
        return []
    if typ == "float":
        return [(0.0, False), (1.0, False), (-1.0, False), (float("nan"), True), (float("inf"), True),
                (float("-inf"), True), (3e38, True), (1e7, True), (1e8, True), (-1e8, True)]
    if typ == "double":
        return [(0.0, False), (float("nan"), True), (float("inf"), True), (float("-inf"), True), (1e8, True),
                (-1e8, True)]
    if typ == "plist-real":
        return [("0", False), ("-1", False), ("nan", True), ("inf", True), ("-inf", True), ("1e308", True), ("1e8", True)]
    if typ == "plist-integer":
        out = [("0", False), ("-1", False), ("1", False), (str(INT_MIN), True), (str(INT_MAX), True),
               ("9223372036854775807", True), ("99999999999999999999", True)]
        if past is not None and str(past) not in (v for v, _ in out):
            out.append((str(past), True))
        return out
    if typ == "bool":
        return [(0, False), (1, False), (2, True), (255, True)]
    if typ.endswith("BE"):
        bits = 16 if "16" in typ else 32
        signed = typ.startswith("SInt")
        top = (1 << (bits - 1)) - 1
        # One more or one less than a value a table holds (a font's ascender)
        # is a value a sane table may hold: it is no count or length.
        near = [(v, kind in ("count", "length")) for v, _ in near]
        return [(0, False), (1, False), ((1 << bits) - 1 if not signed else -1, True), (top, True)] + near
    signed = typ in ("int", "SInt32", "SInt8", "SInt16", "SInt64")
    size = {"UInt8": 1, "SInt8": 1, "char": 1, "UInt16": 2, "SInt16": 2, "unsigned short": 2, "SInt64": 8,
            "UInt64": 8, "FileSize": 8}.get(typ, 4)
    bits = size * 8
    top = (1 << (bits - 1)) - 1
    out = [(0, False), (1, False), (-1 if signed else (1 << bits) - 1, signed is False)]
    out += [(-top - 1 if signed else 1 << (bits - 1), True), (top, True)]
    if size >= 4:
        out.append((LARGE_COUNT, True))
    if past is not None and past not in (v for v, _ in out) and past < (1 << (bits - 1)):
        out.append((past, True))
    return out


def read_listing(listing):
    fields = []
    for line in open(listing, encoding="utf-8", errors="replace"):
        columns = line.rstrip("\n").split("\t")
        if len(columns) == 8 and columns[0].isdigit():
            fields.append(columns)
    return fields


def reference_values(f, classes, referrers):
    """For a reference field (a path ending in m_PathID): an object of the
    file of another class than the one it names, and one that closes a
    cycle (an object that refers to the field's own object, else the object
    itself)."""
    if not f[6].endswith("m_PathID"):
        return []
    try:
        held, own = int(f[7]), int(f[4])
    except ValueError:
        return []
    named = classes.get(held)
    out = []
    for obj in sorted(classes):
        if obj != held and classes[obj] != named and classes[obj] != f[5]:
            out.append(obj)
            break
    back = [o for o in referrers.get(own, ()) if o != held]
    closing = back[0] if back else own
    out = [(v, True) for v in out]
    # An object of the class the field names is one a sane file may hold
    # there (another game object), whatever cycle it closes.
    out.append((closing, classes.get(closing) != named))
    return [(v, h) for v, h in out if v != held]


def aligned_text_lengths(fields):
    """The lengths of a text that keep its layout, by the length field's
    offset: a serialized file's text (a length of type int, then its bytes)
    is padded to 4 bytes, so a shorter text that ends in the same padded
    place leaves every field after it where it was. A text is padded unless
    the listing shows the next field right at its unpadded end."""
    offsets = sorted({int(f[0]) for f in fields})
    keeps = {}
    for f in fields:
        if f[2] != "length" or f[3] != "int":
            continue
        try:
            at, held = int(f[0]), int(f[7])
        except ValueError:
            continue
        if held < 0:
            continue
        end = at + 4 + held
        following = bisect.bisect_right(offsets, at)
        if end % 4 != 0 and following < len(offsets) and offsets[following] == end:
            continue
        padded = (end + 3) & ~3
        keeps[at] = {v for v in range(max(0, held - 3), held) if (at + 4 + v + 3) & ~3 == padded}
    return keeps


def cases(listing, seed, cap, size, full=False, paths=None):
    fields = read_listing(listing)
    # The shorter texts that keep their layout: values a sane file may hold.
    shorter_texts = aligned_text_lengths(fields)
    # The largest value of each field over the file, for its next value.
    largest = {}
    # The class of each object, and the objects that refer to each.
    classes, referrers = {}, {}
    for f in fields:
        try:
            classes.setdefault(int(f[4]), f[5])
        except ValueError:
            pass
        if f[6].endswith("m_PathID"):
            try:
                referrers.setdefault(int(f[7]), []).append(int(f[4]))
            except ValueError:
                pass
        if f[2] == "value" and f[3] not in ("float", "double", "plist-real", "bool", "word", "text"):
            try:
                v = int(f[7])
            except ValueError:
                continue
            key = field_key(f[5], f[6])
            largest[key] = max(largest.get(key, v), v)
    groups = {}
    for f in fields:
        if paths is None or re.search(paths, f[6]):
            groups.setdefault(field_key(f[5], f[6]), []).append(f)
    rng = random.Random(seed)
    keys = sorted(groups)
    rng.shuffle(keys)
    # Counts, lengths and the fields named like enumerations, sizes and
    # indices first: one of each two cases, where there are enough of them.
    first = [k for k in keys if groups[k][0][2] != "value" or ENUM_LIKE.search(re.sub(r"\W+$", "", k.split(".")[-1]).replace("[]", ""))]
    chosen = set(first)
    rest = [k for k in keys if k not in chosen]
    order = []
    while first or rest:
        if first:
            order.append(first.pop(0))
        if first:
            order.append(first.pop(0))
        if rest:
            order.append(rest.pop(0))
    # Each field's sampled occurrence and its values; the rounds give every
    # field one value before any field a second one (a field's first value
    # turns with its place, so that one round tries every kind of value).
    plans = []
    for place, key in enumerate(order):
        f = rng.choice(groups[key])
        offset = int(f[0])
        large = largest.get(key)
        # One past the largest value, for the fields named like
        # enumerations, sizes and indices (a count of coins has no next).
        named = ENUM_LIKE.search(re.sub(r"\[\]$", "", key.split(".")[-1]))
        past = large + 1 if large is not None and 0 <= large < 256 and named else None
        if f[3] == "text":
            values = text_values(f[6], f[7])
        else:
            values = values_for(f[2], f[3], f[7], past, size - offset, reference_values(f, classes, referrers))
        # A bit set (a layer mask) holds any bits, and a packed colour
        # (".rgba", a byte for each channel) any colour: none of their values
        # is out of a sane file's range.
        # The build's version in the user defaults is written by the build
        # before it is read: any value stored there is the build's to replace.
        if f[6].endswith(("m_Bits", ".rgba")) or (f[5] == "plist" and f[6] == "app_version"):
            values = [(v, False) for v, _ in values]
        # A text one letter shorter in its own padding is a text the data may
        # hold (another key, another name): its layout stays whole.
        if offset in shorter_texts:
            values = [(v, h and v not in shorter_texts[offset]) for v, h in values]
        # The hostile values first, turned by the field's place.
        values = [v for v in values if v[1]] + [v for v in values if not v[1]]
        if values:
            turn = place % len(values)
            plans.append((f, values[turn:] + values[:turn]))
    out = []
    rounds = 1 if full else max((len(v) for _, v in plans), default=0)
    for r in range(rounds):
        for f, values in plans:
            if r >= len(values):
                continue
            if cap and len(out) >= cap:
                return out
            value, hostile = values[r]
            out.append(f[:7] + [f[7], fmt_value(value), "hostile" if hostile else "plain"])
    return out


def coverage(listing, cases_file):
    listed = {field_key(f[5], f[6]) for f in read_listing(listing)}
    covered = {field_key(c[5], c[6]) for c in (l.rstrip("\n").split("\t") for l in open(cases_file, encoding="utf-8",
                                                                                       errors="replace")) if len(c) >= 7}
    return len(listed & covered), len(listed)


def fmt_value(v):
    if isinstance(v, float):
        return repr(v)
    if isinstance(v, str) and not re.fullmatch(r"-?[0-9a-z.+]*", v):
        # A text goes in a case line as its UTF-8 bytes in hex (lone
        # surrogates stand for bytes that are no UTF-8).
        return "hex:" + v.encode("utf-8", "surrogateescape").hex()
    return str(v)


def encode(size, typ, text):
    if text.startswith("hex:"):
        return bytes.fromhex(text[4:])
    if typ == "text":
        return text.encode()
    if typ.endswith("BE"):
        return (int(text) & ((1 << (8 * size)) - 1)).to_bytes(size, "big")
    if typ in ("float", "double"):
        return struct.pack("<f" if size == 4 else "<d", float(text))
    if typ == "varint":
        length, out = int(text) & 0xFFFFFFFF, bytearray()
        while True:
            b = length & 0x7F
            length >>= 7
            out.append(b | (0x80 if length else 0))
            if not length:
                return bytes(out)
    return (int(text) & ((1 << (8 * size)) - 1)).to_bytes(size, "little")


def apply(path, offset, size, kind, typ, text):
    offset, size = int(offset), int(size)
    data = bytearray(open(path, "rb").read())
    name = save_name(path)
    if name is not None:
        data = scramble(name, data)
    if typ.startswith("plist-") and not text.startswith("hex:"):
        new = text.encode()
    else:
        new = encode(size, typ, text)
    data[offset : offset + size] = new
    if name is not None:
        data = scramble(name, data)
    with open(path, "wb") as out:
        out.write(data)


# ---------------------------------------------------------------------------
# Random play: seeded touch scripts and what a player relies on.

W, H = 375.0, 667.0
# The game's buttons on the default device, in screen points: the help's
# next step, Play, the run's item button and pause, the drawer's toggles,
# the name entry's field, Save and the shop button, the shop's tabs, tiles,
# Unlock and exit, the news dialog and the help's close.
BUTTONS = {
    "help-next": (307.5, 520.3), "play": (187.5, 333.5), "item": (318.5, 566.7), "pause": (334.2, 46.8),
    "rank-toggle": (323.0, 33.0), "service-toggle": (67.0, 33.0), "name-field": (187.5, 333.5),
    "save": (187.5, 546.9), "shop": (187.5, 543.6), "tab-worlds": (97.5, 116.7), "tab-characters": (277.5, 116.7),
    "tile-left": (54.1, 246.8), "tile-middle": (187.5, 246.8), "tile-right": (320.9, 246.8),
    "unlock": (187.5, 517.0), "shop-exit": (187.5, 610.3), "news": (187.5, 500.0), "help-close": (187.5, 520.0),
}
UNLOCK_BOX = (187.5 - 80, 517.0 - 30, 187.5 + 80, 517.0 + 30)


def make_script(seed, out, backbone=None):
    """Half the seeds (by a draw of their own) play along the backbone, the
    default scripted run: its touches up to the cut, with the random ones
    between them on fingers of their own (2 and up), so that the screens
    after the run (the name entry, the shop and its Unlock) are reached."""
    rng = random.Random(seed)
    pick = random.Random(seed * 7919 + 1)
    along = backbone is not None and pick.random() < 0.5
    lines = ["# random-play seed %d%s" % (seed, " along the default run" if along else "")]
    entries = []  # (time, action) of the random touches
    # The fingers of the random touches: buttons and the slope.
    button, slope = (2, 3) if along else (0, 1)
    t = 0.5 + rng.random() * 3
    end = rng.choice([20.0, 45.0, 90.0, 150.0, 200.0]) * (0.5 + rng.random() * 0.5)
    if along:
        # Cut most often late, once the shop has come (about 137 s).
        end = max(5.0, 160.0 - pick.expovariate(1 / 25.0))
    # Along the default run no random touch lands on pause (the top right
    # corner, where the rank toggle is at the title): the run's touches
    # would not resume it.
    names = [n for n in BUTTONS if not (along and n in ("pause", "rank-toggle"))]

    def point():
        if rng.random() < 0.6:
            x, y = BUTTONS[rng.choice(names)]
            return x + rng.uniform(-6, 6), y + rng.uniform(-6, 6)
        x, y = rng.uniform(0, W), rng.uniform(0, H)
        if along and x > 280 and y < 100:
            y += 100
        return x, y

    def at(time, text):
        entries.append((time, text))

    while t < end:
        kind = rng.random()
        # Every gesture lifts its fingers before the next begins.
        free = [2, 4, 5, 6] if along else [0, 1, 2, 3]
        if kind < 0.45 and free:
            # A single tap.
            f = free[0]
            x, y = point()
            at(t, "begin %d %.1f %.1f" % (f, x, y))
            t += rng.uniform(0.02, 0.25)
            at(t, "end %d" % f)
        elif kind < 0.6 and free:
            # A quick run of taps on one place.
            f = free[0]
            x, y = point()
            for _ in range(rng.randint(2, 10)):
                at(t, "begin %d %.1f %.1f" % (f, x, y))
                t += rng.uniform(0.02, 0.08)
                at(t, "end %d" % f)
                t += rng.uniform(0.03, 0.2)
        elif kind < 0.72 and len(free) >= 2:
            # Two fingers at once.
            a, b = free[0], free[1]
            (x1, y1), (x2, y2) = point(), point()
            at(t, "begin %d %.1f %.1f" % (a, x1, y1))
            t += rng.uniform(0.0, 0.1)
            at(t, "begin %d %.1f %.1f" % (b, x2, y2))
            t += rng.uniform(0.02, 0.3)
            first, second = (a, b) if rng.random() < 0.5 else (b, a)
            at(t, "end %d" % first)
            t += rng.uniform(0.0, 0.2)
            at(t, "end %d" % second)
        elif kind < 0.82 and free:
            # A hold (across screen changes), perhaps moving.
            f = free[0]
            x, y = point()
            at(t, "begin %d %.1f %.1f" % (f, x, y))
            hold = rng.uniform(0.5, 6.0)
            for _ in range(rng.randint(0, 3)):
                t += hold / 4
                at(t, "move %d %.1f %.1f" % (f, min(W, max(0, x + rng.uniform(-40, 40))),
                                               min(H, max(0, y + rng.uniform(-40, 40)))))
            t += hold / 4
            at(t, "end %d" % f)
        elif kind < 0.92:
            # The slope: short hops and long spins, as a player rides.
            for _ in range(rng.randint(2, 12)):
                at(t, "begin %d %.1f %.1f" % (slope, rng.uniform(10, 120), rng.uniform(560, 660)))
                t += rng.choice([0.7, 2.4, rng.uniform(0.05, 3)])
                at(t, "end %d" % slope)
                t += rng.uniform(0.3, 1.0)
        else:
            # A pause of the player's own.
            t += rng.uniform(1.0, 8.0)
        t += rng.uniform(0.05, 1.5)
        if along:
            # Fewer of them: the backbone's own touches lead on.
            t += rng.uniform(0.5, 6.0)
    if along:
        for line in open(backbone):
            words = line.split()
            if len(words) >= 2 and not words[0].startswith("#") and words[1] != "wait" and float(words[0]) <= t:
                entries.append((float(words[0]), " ".join(words[1:])))
    # Ordered by time; of the same time, each source's own order.
    entries.sort(key=lambda e: e[0])
    lines += ["%.3f %s" % e for e in entries]
    # How the session ends: the script's close, a quit signal, or the frame
    # limit (the shell reads these from the header).
    quit = rng.choice(["close", "term", "frames"])
    # The moment of a TERM or the frame limit, near the last touch (before
    # or after it), past the title (at about 2 s).
    frames = max(180, int(t * 60) + rng.randint(-120, 120))
    with open(out, "w") as f:
        f.write("\n".join(lines) + "\n")
        if quit == "close":
            f.write("%.3f wait\n" % (t + rng.uniform(0.1, 3)))
        f.write("# quit %s %d\n" % (quit, frames))
    print(quit, frames, "%.1f" % t, "along" if along else "random")


def read_report(path):
    lines = []
    with open(path, encoding="utf-8", errors="replace") as f:
        log = f.readlines()
    for line in log:
        if line.startswith("Report: "):
            lines.append(line[8:].rstrip("\n"))
    return lines


TIME = re.compile(r" at ([0-9.]+) s$")

# ---------------------------------------------------------------------------
# The kept state: "Report: loaded ..." (as a session found it) and "Report:
# kept ..." (at each change) state everything a session keeps for the next,
# one field after another: coins=N, then int."KEY"=N, float."KEY"=X,
# text."KEY"="TEXT", scores."TABLE"=["NAME" SCORE,...] and pref."KEY"=VALUE,
# each group by key. A text's quote and backslash show as \\x22 and \\x5c.

STATE = re.compile(r"^(loaded|kept) (.*) at ([0-9.]+) s$")
FIELD = re.compile(r'(\w+)(?:\."([^"]*)")?=("[^"]*"|\[(?:"[^"]*"|[^\]"])*\]|\S+)')
ROW = re.compile(r'"([^"]*)" ([^,\]\s]+)')


def unquote(text):
    """The text of a quoted value of a report line (its \\xNN escapes as bytes)."""
    if len(text) < 2 or text[0] != '"' or text[-1] != '"':
        return text
    raw = text[1:-1].encode("utf-8", "surrogateescape")
    out = bytearray()
    i = 0
    while i < len(raw):
        if raw[i : i + 2] == b"\\x" and re.match(rb"[0-9A-Fa-f]{2}", raw[i + 2 : i + 4]):
            out.append(int(raw[i + 2 : i + 4], 16))
            i += 4
        else:
            out.append(raw[i])
            i += 1
    return out.decode("utf-8", "replace")


def parse_state(text):
    """The fields of a state line in their order: {"coins": "62",
    "int.Boost Stock": "5", ...}; values as the line gives them."""
    fields = {}
    for m in FIELD.finditer(text):
        group, key, value = m.group(1), m.group(2), m.group(3)
        fields[group if key is None else group + "." + unquote('"%s"' % key)] = value
    return fields


def read_states(lines):
    """(time, kind, fields) of each state line of a report."""
    out = []
    for line in lines:
        m = STATE.match(line)
        if m:
            out.append((float(m.group(3)), m.group(1), parse_state(m.group(2))))
    return out


def rows_of(value):
    """The rows of a scores field: [(name, score)]."""
    return [(unquote('"%s"' % m.group(1)), float(m.group(2))) for m in ROW.finditer(value or "")]


def shown_value(field, value):
    if value is None:
        return "missing"
    if field.startswith("scores."):
        return "[%s]" % ", ".join("%s %g" % (name or "(no name)", score) for name, score in rows_of(value))
    if value.startswith('"'):
        return '"%s"' % unquote(value)
    return value


def field_name(field):
    group, _, key = field.partition(".")
    kinds = {"int": "", "float": "", "text": "text ", "scores": "high scores ", "pref": "setting "}
    return (kinds.get(group, "") + key) if key else field


# ---------------------------------------------------------------------------
# What the screens showed: the texts of the frames the run captured, as the
# text-layout report gives them (QUARN_REPORT_TEXT_LAYOUT=1: "Layout: screen
# W H", a "Layout: text "OBJECT" "TEXT" at ..." line per text on screen, then
# "Captured frame N to FILE"), in the log's order among the state lines.

# A capture a second, from the title on, up to the frames the run surely
# reaches: a capture the run does not reach fails it.
CAPTURE_EVERY, CAPTURE_FROM = 60, 180
LAYOUT_TEXT = re.compile(r'^Layout: text "([^"]*)" "([^"]*)" at ')
CAPTURED = re.compile(r"^Captured frame (\d+) to ")
# The counters of the coins the player holds: the shop's balance and the
# rank-up's.
COIN_COUNTERS = ("Shop Coins", "Line Counter Text")
REWARD = re.compile(r"^(\d+) coins$")
PACK = re.compile(r"^(\d+) (.+)$")
# A purchase's store write comes at most this long before its report line.
PURCHASE_WRITE_LEAD = 0.5


def capture_frames(script):
    """The frames a run of the script captures: one a second, up to where the
    script's quit ("# quit KIND FRAMES") or its close surely lets it run."""
    quit, frames, last = None, 0, 0.0
    with open(script) as f:
        lines = f.readlines()
    for line in lines:
        words = line.split()
        if len(words) == 4 and words[:2] == ["#", "quit"]:
            quit, frames = words[2], int(words[3])
        elif words and not words[0].startswith("#"):
            last = max(last, float(words[0]))
    # A close comes at the script's last entry (its wait).
    end = frames - 2 if quit in ("term", "frames") else int(last * 60) - 30
    return list(range(CAPTURE_FROM, end, CAPTURE_EVERY))


def read_events(path):
    """The run's log in order: ("report", TEXT) for each report line and
    ("frame", N, {OBJECT: [TEXT, ...]}) for each captured frame's texts."""
    events, texts = [], None
    with open(path, encoding="utf-8", errors="replace") as log:
        lines = [line.rstrip("\n") for line in log]
    for line in lines:
        if line.startswith("Report: "):
            events.append(("report", line[8:]))
        elif line.startswith("Layout: screen "):
            texts = {}
        elif texts is not None and LAYOUT_TEXT.match(line):
            m = LAYOUT_TEXT.match(line)
            texts.setdefault(m.group(1), []).append(m.group(2))
        else:
            m = CAPTURED.match(line)
            if m and texts is not None:
                events.append(("frame", int(m.group(1)), texts))
                texts = None
    return events


def screen_faults(events):
    """What the screens showed against what the store kept: the coins a
    counter shows are coins the store kept; a reward shown is added once; a
    pack bought grows its stock by its amount; an item bought is held."""
    faults = []
    # Each event with the kept state in force at it (the last before it).
    states, current = [], {}
    for event in events:
        if event[0] == "report":
            m = STATE.match(event[1])
            if m:
                current = parse_state(m.group(2))
        states.append(current)
    frames = [i for i, e in enumerate(events) if e[0] == "frame"]

    def coins_of(fields):
        try:
            return int(fields.get("coins"))
        except (TypeError, ValueError):
            return None

    def kept_between(first, last):
        """The coins the store kept from event first to event last."""
        return {coins_of(states[i]) for i in range(max(first, 0), min(last, len(events) - 1) + 1)} - {None}

    def runs(shown):
        """The stretches of consecutive captures that show the same value:
        (value, first capture's index among frames, last's)."""
        out, previous = [], None
        for k, i in enumerate(frames):
            value = shown(events[i][2])
            if value is not None and value == previous:
                out[-1] = (value, out[-1][1], k)
            elif value is not None:
                out.append((value, k, k))
            previous = value
        return out

    def window(first, last):
        """Event indices from the capture before the stretch to the one after."""
        return (frames[first - 1] if first > 0 else 0, frames[last + 1] if last + 1 < len(frames) else len(events) - 1)

    # The coins a counter showed, at rest (the same over two captures or
    # more: a counter counts up or down to its value), are coins the store
    # kept around then.
    for counter in COIN_COUNTERS:
        def shown(texts, counter=counter):
            values = [t for t in texts.get(counter, []) if re.match(r"^-?\d+$", t.replace(",", ""))]
            return int(values[0].replace(",", "")) if values else None
        for value, first, last in runs(shown):
            if last == first:
                continue
            lo, hi = window(first, last)
            kept = kept_between(lo, hi)
            if kept and value not in kept:
                faults.append("%s showed %d coins at frame %d; the store kept %s then" %
                              (counter, value, events[frames[last]][1], ", ".join(str(c) for c in sorted(kept))))
    # A reward shown ("250 coins") is added to the kept coins once while it
    # is up.
    def reward(texts):
        for t in texts.get("Line Text", []):
            m = REWARD.match(t)
            if m:
                return int(m.group(1))
        return None
    for value, first, last in runs(reward):
        lo, hi = window(first, last)
        before = coins_of(states[lo])
        kept = [coins_of(states[i]) for i in range(lo, hi + 1)]
        kept = [c for c in kept if c is not None]
        if before is None or not kept:
            continue
        if before + value not in kept:
            faults.append("the reward of %d coins shown at frame %d was not added: the store kept %s" %
                          (value, events[frames[first]][1], ", ".join(str(c) for c in sorted(set(kept)))))
        elif before + 2 * value in kept:
            faults.append("the reward of %d coins shown at frame %d was added twice: the store kept %d after %d" %
                          (value, events[frames[first]][1], before + 2 * value, before))
    # A purchase: a pack's stock grows by its amount and an item is held, in
    # a state the store kept from about the tap on (its write comes in the
    # tap's frame, before the purchase's report line, or later) up to the
    # next purchase, against the last state it kept before.
    timed = [(float(m.group(3)), parse_state(m.group(2))) for m in
             (STATE.match(e[1]) for e in events if e[0] == "report") if m]
    bought = [(float(m.group(3)), m.group(1)) for m in
              (re.match(r'shop unlocks "(.*)" for (-?\d+) coins at ([0-9.]+) s$', e[1]) for e in events if e[0] == "report")
              if m]
    for k, (when, item) in enumerate(bought):
        start = when - PURCHASE_WRITE_LEAD
        end = bought[k + 1][0] - PURCHASE_WRITE_LEAD if k + 1 < len(bought) else float("inf")
        earlier = [f for t, f in timed if t < start]
        before = earlier[-1] if earlier else {}
        after = [f for t, f in timed if start <= t < end]
        if not after:
            faults.append('"%s" bought at %.2f s: the store kept nothing after it' % (item, when))
            continue
        pack = PACK.match(item)
        if pack:
            amount, kind = int(pack.group(1)), pack.group(2)
            stock = stock_field(kind, before, after[-1])
            if stock is None:
                faults.append('the pack "%s" bought at %.2f s has no stock among the kept state' % (item, when))
                continue
            had = int(before.get(stock, "0"))
            if not any(int(f.get(stock, "0")) == had + amount for f in after):
                faults.append('the pack "%s" bought at %.2f s: %s %s after it, %d before' %
                              (item, when, stock[4:], after[-1].get(stock, "0"), had))
        elif not any(int(f.get("int." + item, "0") or 0) >= 1 for f in after):
            faults.append('"%s" bought at %.2f s is not held by the store after it' % (item, when))
    return faults


def stock_field(kind, before, after):
    """The stock a pack of the kind fills ("Boosts": int."Boost Stock"): by
    its name, singular or plural, else the one stock the kept state holds."""
    for name in (kind, kind[:-1] if kind.endswith("s") else kind, kind[:-2] if kind.endswith("es") else kind):
        field = "int.%s Stock" % name
        if field in before or field in after:
            return field
    stocks = sorted({f for f in list(before) + list(after) if f.startswith("int.") and f.endswith(" Stock")})
    return stocks[0] if len(stocks) == 1 else None


# An exception as the log gives it: "NAME: message" at the start of a line,
# perhaps after "Unhandled Exception: " and a namespace, then the frames
# ("  at Class.Method(...)"). The runtime logs an unhandled one twice (as
# the exception and as unhandled): one fault for each name and first frame.
EXCEPTION = re.compile(r"^(?:Unhandled Exception: )?(?:[A-Za-z_][\w]*\.)*([A-Za-z_]\w*Exception): ")
FRAME = re.compile(r"^\s+at (\S.*)$")


def exceptions(path):
    out = []
    if not path or not os.path.exists(path):
        return out
    lines = [line.rstrip("\n") for line in open(path, encoding="utf-8", errors="replace")]
    seen = set()
    for i, line in enumerate(lines):
        m = EXCEPTION.match(line)
        if not m:
            continue
        frame = FRAME.match(lines[i + 1]) if i + 1 < len(lines) else None
        key = (m.group(1), frame.group(1) if frame else "")
        if key in seen:
            continue
        seen.add(key)
        out.append("%s%s" % (m.group(1), " in " + key[1] if key[1] else ""))
    return out


def plist_values(path):
    """The values of an XML property list's top dictionary, as the state
    line gives them (whole numbers, numbers, quoted texts, 1/0 for true/false)."""
    data = open(path, "rb").read().decode("utf-8", "replace")
    out = {}
    for m in re.finditer(r"<key>([^<]*)</key>\s*(?:<(integer|real|string)>([^<]*)</\2>|<(true|false)/>|<\2/>)", data):
        key = m.group(1).replace("&lt;", "<").replace("&gt;", ">").replace("&quot;", '"').replace("&apos;", "'").replace("&amp;", "&")
        if m.group(4):
            out[key] = "1" if m.group(4) == "true" else "0"
        elif m.group(2) == "string":
            text = (m.group(3) or "").replace("&lt;", "<").replace("&gt;", ">").replace("&quot;", '"').replace("&apos;", "'").replace("&amp;", "&")
            out[key] = ("text", text)
        else:
            out[key] = m.group(3)
    return out


def same_number(a, b):
    try:
        return float(a) == float(b) or abs(float(a) - float(b)) <= 1e-6 * max(1.0, abs(float(a)))
    except (TypeError, ValueError):
        return a == b


def home_of(save_path):
    """The data home of a save (HOME/Documents/NAME.sav)."""
    folder = os.path.dirname(os.path.abspath(save_path))
    return os.path.dirname(folder) if os.path.basename(folder) == "Documents" else None


def defaults_files(home):
    preferences = os.path.join(home, "Library", "Preferences")
    if not os.path.isdir(preferences):
        return []
    return sorted(os.path.join(preferences, f) for f in os.listdir(preferences) if f.endswith(".plist"))


def interrupted(report, states):
    """The fields a quit may have caught between a change and its save
    point, each with the one other value it may hold after the relaunch:
    - the name entry was open (no "name entry saved" after its last
      opening): the high-score rows and the last used name as they were
      when it opened (the name being typed is what the quit interrupted);
    - a popup that holds its mark until it ends was on screen (started, not
      ended): the mark of the last popup seen as it was before it started.
    Nothing a screen had shown as done (a saved name, a bought item, the
    coins of a run that is over) is among them."""
    allowed = {}

    def state_before(when):
        earlier = [fields for t, _, fields in states if t <= when + 1e-6]
        return earlier[-1] if earlier else (states[0][2] if states else {})

    opened = None
    popup = None
    for line in report:
        m = re.match(r'name entry ".*", score .* at ([0-9.]+) s$', line)
        if m:
            opened = float(m.group(1))
        elif line.startswith("name entry saved"):
            opened = None
        m = re.match(r"popup (\S+) (started|ended) at ([0-9.]+) s$", line)
        if m:
            popup = float(m.group(3)) if m.group(2) == "started" else None
    if opened is not None:
        before = state_before(opened)
        for field in before:
            if field.startswith("scores.") or field == "pref.last_player_name":
                allowed[field] = before.get(field)
        allowed.setdefault("pref.last_player_name", before.get("pref.last_player_name"))
    if popup is not None:
        # The state line of the frame before the popup started.
        earlier = [fields for t, _, fields in states if t < popup - 1e-6]
        before = earlier[-1] if earlier else {}
        allowed["text.last_popup"] = before.get("text.last_popup")
    return allowed


def check(run_log, script, save_before, save_after, relaunch_log):
    """Prints one line per fault; nothing when the run kept all."""
    faults = []
    # A script exception in either log of undamaged data.
    for name, path in (("the run", run_log), ("the relaunch", relaunch_log)):
        for line in exceptions(path):
            faults.append("%s's log has an exception: %s" % (name, line))
    report = read_report(run_log)
    relaunch = read_report(relaunch_log) if relaunch_log and os.path.exists(relaunch_log) else []
    # What is kept is what was shown, whole: the relaunch's loaded state
    # against the last state of the quit session, field by field.
    states = read_states(report)
    loaded = [fields for _, kind, fields in read_states(relaunch) if kind == "loaded"]
    # A quit in the boot scene, before the store loaded, kept nothing and
    # showed nothing: there is no state to compare.
    booting = not any(line.startswith("state ") or (line.startswith("scene ") and line != 'scene "Boot" started')
                      for line in report)
    if not states and booting:
        pass
    elif not states:
        faults.append("the run states no kept state (no \"Report: loaded\" or \"Report: kept\" line)")
    elif not loaded:
        faults.append("the relaunch states no loaded state (no \"Report: loaded\" line)")
    else:
        last, got = states[-1][2], loaded[0]
        allowed = interrupted(report, states)
        first = states[0][2]
        for field in list(last) + [f for f in got if f not in last]:
            want, have = last.get(field), got.get(field)
            if want == have or (want is not None and have is not None and not want.startswith(("\"", "["))
                                and same_number(want, have)):
                continue
            if field in allowed and have == allowed[field]:
                continue
            if field == "coins" and have is not None and have == first.get("coins") and want != have:
                faults.append("coins %s after the relaunch are back at their value before the run; the quit session "
                              "kept %s" % (have, want))
                continue
            faults.append("%s is %s after the relaunch, the quit session kept %s" %
                          (field_name(field), shown_value(field, have), shown_value(field, want)))
        # The high-score rows a screen showed are kept as shown.
        rows = rows_of(got.get("scores.high_scores"))
        for line in report:
            m = re.match(r"high scores (.*) at ([0-9.]+) s$", line)
            if not m or m.group(1) == "none":
                continue
            for shown in re.finditer(r"\[(.*?) ([0-9][0-9,.]*)(?: new)?\]", m.group(1)):
                name, score = shown.group(1), float(shown.group(2).replace(",", ""))
                names = {name} | ({""} if name == "Player" else set())
                if not any(n in names and abs(s - score) < 1 for n, s in rows):
                    faults.append('the high score [%s %s] shown at %s s is not kept: the relaunch holds %s' %
                                  (name, shown.group(2), m.group(2), shown_value("scores.", got.get("scores.high_scores"))))
        # The user defaults of the save's data home hold the settings the
        # quit session kept.
        home = home_of(save_after) if save_after and save_after != "-" else None
        files = defaults_files(home) if home else []
        if home and not files and any(f.startswith("pref.") for f in last):
            faults.append("the data home %s has no user defaults file" % home)
        stored = {}
        for f in files:
            stored.update(plist_values(f))
        if files:
            for field, want in last.items():
                if not field.startswith("pref."):
                    continue
                key = field[5:]
                if field in allowed and got.get(field) == allowed[field]:
                    continue
                have = stored.get(key)
                if isinstance(have, tuple):
                    ok = want.startswith('"') and unquote(want) == have[1]
                    shown = '"%s"' % have[1]
                else:
                    ok = have is not None and not want.startswith('"') and same_number(want, have)
                    shown = have if have is not None else "missing"
                if not ok:
                    faults.append("setting %s is %s in the user defaults, the quit session kept %s" %
                                  (key, shown, shown_value(field, want)))
    # What the screens showed against what the store kept.
    faults += screen_faults(read_events(run_log))
    # The figures the run reported, against the save the relaunch left.
    coins = rank = None
    unlocked = []
    shown = []  # (time, item) the shop's details show
    for line in report:
        m = re.match(r"(?:shop opened, coins|shop coins|coins) (-?\d+)", line)
        if m:
            coins = int(m.group(1))
        m = re.match(r"rank screen state \d+, rank (-?\d+)", line)
        if m:
            rank = int(m.group(1))
        m = re.match(r'shop category \d+ \([^)]*\) shows "(.*)" at ([0-9.]+) s$', line)
        if m:
            shown.append((float(m.group(2)), m.group(1)))
        m = re.match(r'shop unlocks "(.*)" for (-?\d+) coins at ([0-9.]+) s$', line)
        if m:
            unlocked.append((float(m.group(3)), m.group(1)))
        if line.startswith("shop closed"):
            shown.append((float(TIME.search(line).group(1)), None))
    after = read_save(save_after) if save_after and os.path.exists(save_after) else None
    if after is None or after.values["coins"] is None:
        faults.append("the relaunch has no readable save (%s)" % save_after)
        return faults
    held = after.values
    if coins is not None and held["coins"] < coins:
        faults.append("coins %d after the relaunch, the run reported %d" % (held["coins"], coins))
    saved_rank = held["ints"].get("PlayerRank")
    if rank is not None and saved_rank is not None and saved_rank < rank:
        faults.append("rank %d after the relaunch, the run reported %d" % (saved_rank, rank))
    relaunch_rank = [int(m.group(1)) for m in (re.match(r"rank screen state \d+, rank (-?\d+)", l) for l in relaunch) if m]
    if rank is not None and relaunch_rank and relaunch_rank[0] < rank:
        faults.append("the relaunch starts at rank %d, the run reported %d" % (relaunch_rank[0], rank))
    relaunch_best = [float(m.group(1)) for m in (re.match(r"stored best distance (-?[0-9.]+)", l) for l in relaunch) if m]
    run_best = [float(m.group(1)) for m in (re.search(r"stored best distance (-?[0-9.]+)$", l) for l in report) if m]
    run_distance = [float(m.group(1)) for m in (re.match(r"run over: distance (-?[0-9.]+)", l) for l in report) if m]
    best = max(run_best + run_distance) if run_best or run_distance else None
    if best is not None and relaunch_best and relaunch_best[0] + 0.05 < best:
        faults.append("the relaunch's stored best distance is %.1f, the run reached %.1f" % (relaunch_best[0], best))
    # Goals and bought items: every count the run's save held stays.
    before = read_save(save_before).values if save_before and os.path.exists(save_before) else None
    if before is not None and before["coins"] is None:
        faults.append("the save before the run cannot be read (%s)" % save_before)
    # (The stocks of boosts and forms are spent in play.)
    if before is not None:
        for key, value in before["ints"].items():
            if not key.endswith(" Stock") and held["ints"].get(key, INT_MIN) < value:
                faults.append("%s %s after the relaunch, %d before it" % (key, held["ints"].get(key, "missing"), value))
        best_before = before["floats"].get("best_distance")
        best_after = held["floats"].get("best_distance")
        if best_before is not None and (best_after is None or best_after < best_before):
            faults.append("best distance %s after the relaunch, %.1f before it" % (best_after, best_before))
    # Every item the run bought is held (a pack, "5 Boosts", fills a stock
    # that play spends: its growth is checked where it was bought).
    for when, item in unlocked:
        if not PACK.match(item) and held["ints"].get(item, 0) < 1:
            faults.append('"%s" bought at %.2f s is not held after the relaunch' % (item, when))
    # Nothing bought without a tap on its Unlock that began while it was shown.
    begins = []
    for line in open(script):
        words = line.split()
        if len(words) == 5 and words[1] == "begin":
            begins.append((float(words[0]), float(words[3]), float(words[4])))
    for when, item in unlocked:
        ok = False
        for t, x, y in begins:
            if t > when + 1e-6 or t < when - 5.0:
                continue
            if not (UNLOCK_BOX[0] <= x <= UNLOCK_BOX[2] and UNLOCK_BOX[1] <= y <= UNLOCK_BOX[3]):
                continue
            showing = [s for s in shown if s[0] <= t + 1e-6]
            if showing and showing[-1][1] == item:
                ok = True
        if not ok:
            faults.append('"%s" bought at %.2f s without a tap on Unlock that began while it was shown' % (item, when))
    return faults


def main(argv):
    if len(argv) < 2 or argv[1] in ("-h", "--help"):
        print(__doc__)
        return 0
    command = argv[1]
    if command == "fields" and len(argv) == 3:
        print_fields(list_fields(argv[2]))
    elif command == "inner" and len(argv) == 4:
        print_fields(inner_fields(argv[2], argv[3]))
    elif command == "cases":
        words = [a for a in argv[2:-1] if a != "--full"]
        args = dict(zip(words[0::2], words[1::2]))
        for case in cases(argv[-1], int(args.get("--seed", 1)), int(args.get("--cases", 40)), int(args.get("--size", 0)),
                          "--full" in argv[2:-1], args.get("--paths")):
            print("\t".join(case))
    elif command == "coverage" and len(argv) == 4:
        print("%d of %d" % coverage(argv[2], argv[3]))
    elif command == "apply" and len(argv) == 8:
        apply(*argv[2:])
    elif command == "save-values" and len(argv) == 3:
        v = read_save(argv[2]).values
        print("coins", v["coins"])
        for k, value in sorted(v["ints"].items()):
            print("int", k, value)
        for k, value in sorted(v["floats"].items()):
            print("float", k, value)
    elif command == "script" and len(argv) in (4, 5):
        make_script(int(argv[2]), argv[3], argv[4] if len(argv) == 5 else None)
    elif command == "captures" and len(argv) == 4:
        for frame in capture_frames(argv[2]):
            print("--capture-at")
            print("%d:%s" % (frame, os.path.join(argv[3], "frame-%d.png" % frame)))
    elif command == "check" and len(argv) == 7:
        for fault in check(*argv[2:]):
            print(fault)
    else:
        print("campaign.py: unknown or incomplete command (see --help)", file=sys.stderr)
        return 2
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
