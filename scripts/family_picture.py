#!/usr/bin/env python3
"""Draws the sample family with the IDs that kinmark gives it, as an SVG.

    python3 scripts/family_picture.py [--check] KINMARK EXAMPLES_DIR OUT.svg

(for the README: build/kinmark/kinmark examples doc/sample-family.svg)

Copies INDIV2.DAT and MARR2.DAT of EXAMPLES_DIR into a scratch directory,
runs the kinmark program KINMARK there with its default switches, and
draws everyone with their RIN and new ID: each generation a row, each
couple side by side, their children below them. The links come from the
files alone; the first names, which the sample's name fields do not hold,
are the ones the README's table gives them. The output depends on nothing
but the files and the program, so that a test can compare it with the
picture in the repository: with --check, OUT.svg is compared instead of
written, and a difference fails.
"""

import os
import shutil
import subprocess
import sys
import tempfile

INDIV_RECORD_SIZE = 92
MARR_RECORD_SIZE = 28
COUNT_FIELD_LENGTH = 11
RECORD_MARK_OFFSET = 10
NEXT_SIBLING_OFFSET = 74
FIRST_MARRIAGE_OFFSET = 76
PARENTS_MARRIAGE_OFFSET = 78
ID_OFFSET = 80
ID_LENGTH = 10
HUSBAND_OFFSET = 0
WIFE_OFFSET = 2
FIRST_CHILD_OFFSET = 4
HUSBAND_NEXT_OFFSET = 23
WIFE_NEXT_OFFSET = 25

NAMES = {
    1: "Johann", 2: "Peter", 3: "Anna", 4: "Georg", 5: "Maria",
    6: "Friedrich", 7: "Elisabeth", 8: "Heinrich", 9: "Katharina",
    10: "Margarethe", 11: "Sophie", 12: "Christina", 25: "Barbara",
    26: "Wilhelm", 27: "Emma", 28: "Karl", 29: "Luise", 30: "August",
    31: "Ludwig",
}

BOX_W, BOX_H, GAP, ROW_H, MARGIN = 74, 44, 10, 84, 20


def u16(data, offset):
    return data[offset] | data[offset + 1] << 8


def count(data):
    digits = ""
    for b in data[:COUNT_FIELD_LENGTH]:
        c = chr(b)
        if c.isdigit():
            digits += c
        elif digits:
            break
    return int(digits or "0")


def load(directory):
    with open(os.path.join(directory, "INDIV2.DAT"), "rb") as f:
        indiv = f.read()
    with open(os.path.join(directory, "MARR2.DAT"), "rb") as f:
        marr = f.read()
    people = {}
    for rin in range(1, count(indiv) + 1):
        r = indiv[rin * INDIV_RECORD_SIZE:(rin + 1) * INDIV_RECORD_SIZE]
        raw = r[ID_OFFSET:ID_OFFSET + ID_LENGTH].split(b"\0")[0]
        people[rin] = {
            "skip": r[RECORD_MARK_OFFSET] == ord("D"),
            "next_sibling": u16(r, NEXT_SIBLING_OFFSET),
            "first_marriage": u16(r, FIRST_MARRIAGE_OFFSET),
            "parents": u16(r, PARENTS_MARRIAGE_OFFSET),
            "id": raw.decode("latin-1"),
        }
    marriages = {}
    for mrin in range(1, count(marr) + 1):
        r = marr[mrin * MARR_RECORD_SIZE:(mrin + 1) * MARR_RECORD_SIZE]
        marriages[mrin] = {
            "husband": u16(r, HUSBAND_OFFSET),
            "wife": u16(r, WIFE_OFFSET),
            "first_child": u16(r, FIRST_CHILD_OFFSET),
            "husband_next": u16(r, HUSBAND_NEXT_OFFSET),
            "wife_next": u16(r, WIFE_NEXT_OFFSET),
        }
    return people, marriages


def own_marriages(rin, people, marriages):
    """The person's marriages in chain order."""
    result, m = [], people[rin]["first_marriage"]
    while m and m not in result:
        result.append(m)
        side = "husband" if marriages[m]["husband"] == rin else "wife"
        m = marriages[m][side + "_next"]
    return result


def children(m, people, marriages):
    """The children of marriage m, by ID: the child symbols count up
    against the chain, so the first in the chain comes last."""
    result, c = [], marriages[m]["first_child"]
    while c and c not in result:
        result.append(c)
        c = people[c]["next_sibling"]
    return list(reversed(result))


def spouse(m, rin, marriages):
    h, w = marriages[m]["husband"], marriages[m]["wife"]
    return w if h == rin else h


class Layout:
    def __init__(self, people, marriages):
        self.people, self.marriages = people, marriages
        self.x, self.row = {}, {}

    def width(self, rin):
        """The width of a person with their spouses beside them, or of
        their descendants, whichever is wider."""
        own = 1 + len(own_marriages(rin, self.people, self.marriages))
        below = sum(self.width(c)
                    for m in own_marriages(rin, self.people, self.marriages)
                    for c in children(m, self.people, self.marriages))
        return max(own, below)

    def place(self, rin, left, row):
        """Places rin's descendants from slot `left` on and rin with the
        spouses centred above them."""
        ms = own_marriages(rin, self.people, self.marriages)
        slot = left
        for m in ms:
            for c in children(m, self.people, self.marriages):
                self.place(c, slot, row + 1)
                slot += self.width(c)
        span = self.width(rin)
        spouses = [spouse(m, rin, self.marriages) for m in ms]
        if len(ms) < 2:
            units = [rin] + spouses
            start = left + (span - len(units)) / 2
        else:
            # The first spouse on the left and the others on the right,
            # with the person where the first marriage's children end, so
            # that each marriage's children hang apart from the others'.
            units = spouses[:1] + [rin] + spouses[1:]
            first = sum(self.width(c)
                        for c in children(ms[0], self.people, self.marriages))
            start = min(max(left + first - 1.5, left),
                        left + span - len(units))
        for i, p in enumerate(units):
            self.x[p], self.row[p] = start + i, row

    def place_parents(self, rin):
        """The ancestors of someone placed by marriage into the tree,
        above them, pushed aside where the row is taken."""
        m = self.people[rin]["parents"]
        if not m:
            return
        h, w = self.marriages[m]["husband"], self.marriages[m]["wife"]
        if h in self.x or w in self.x:
            return
        row = self.row[rin] - 1
        x = self.x[rin] - 0.5
        taken = [self.x[p] for p in self.x if self.row[p] == row]
        while any(abs(t - x) < 1 or abs(t - x - 1) < 1 for t in taken):
            x += 1
        self.x[h], self.row[h] = x, row
        self.x[w], self.row[w] = x + 1, row
        self.place_parents(h)
        self.place_parents(w)


def top_ancestor(rin, people, marriages):
    """Up the father's line as far as it goes."""
    while people[rin]["parents"]:
        m = people[rin]["parents"]
        rin = marriages[m]["husband"] or marriages[m]["wife"]
    return rin


def esc(text):
    return (text.replace("&", "&amp;").replace("<", "&lt;")
            .replace(">", "&gt;"))


def draw(people, marriages):
    layout = Layout(people, marriages)
    root = top_ancestor(1, people, marriages)
    layout.place(root, 0, 0)
    for rin in sorted(layout.x):
        if rin in layout.x:
            layout.place_parents(rin)
    unplaced = [r for r in sorted(people) if r not in layout.x]
    rows = max(layout.row.values()) + 1
    slots = max(layout.x.values()) + 1

    def left(rin):
        return MARGIN + layout.x[rin] * (BOX_W + GAP)

    def top(rin):
        return MARGIN + layout.row[rin] * ROW_H

    width = MARGIN * 2 + slots * (BOX_W + GAP) - GAP
    height = MARGIN * 2 + rows * ROW_H + (ROW_H if unplaced else 0)
    out = []
    out.append('<svg xmlns="http://www.w3.org/2000/svg" width="%d" '
               'height="%d" viewBox="0 0 %d %d" font-family="sans-serif">'
               % (width, height, width, height))
    out.append('<title>The sample family of examples/ numbered by kinmark '
               'from Johann, RIN 1</title>')
    out.append('<rect width="100%" height="100%" fill="#ffffff"/>')
    # Marriages: a line between the partners; children hang from its
    # middle.
    for m in sorted(marriages):
        h, w = marriages[m]["husband"], marriages[m]["wife"]
        if h not in layout.x or w not in layout.x:
            continue
        a, b = sorted((h, w), key=lambda r: layout.x[r])
        y = top(a) + BOX_H / 2
        x1, x2 = left(a) + BOX_W, left(b)
        out.append('<line x1="%g" y1="%g" x2="%g" y2="%g" stroke="#555" '
                   'stroke-width="2"/>' % (x1, y, x2, y))
        kids = [c for c in children(m, people, marriages) if c in layout.x]
        if not kids:
            continue
        mx = (x1 + x2) / 2
        bar = top(a) + BOX_H + (ROW_H - BOX_H) / 2
        out.append('<path d="M%g %g V%g" stroke="#555" fill="none"/>'
                   % (mx, y, bar))
        xs = [left(c) + BOX_W / 2 for c in kids]
        out.append('<path d="M%g %g H%g" stroke="#555" fill="none"/>'
                   % (min(xs + [mx]), bar, max(xs + [mx])))
        for c, cx in zip(kids, xs):
            out.append('<path d="M%g %g V%g" stroke="#555" fill="none"/>'
                       % (cx, bar, top(c)))

    def box(rin, x, y):
        p = people[rin]
        ident = p["id"] or "(none)"
        ancestor = ident.isdigit()
        fill = "#dbe8f6" if ancestor else "#f6ecd9"
        if p["skip"] or rin in unplaced:
            fill = "#e4e4e4"
        out.append('<rect x="%g" y="%g" width="%d" height="%d" rx="5" '
                   'fill="%s" stroke="#444"/>' % (x, y, BOX_W, BOX_H, fill))
        out.append('<text x="%g" y="%g" text-anchor="middle" font-size="15" '
                   'font-weight="bold">%s</text>'
                   % (x + BOX_W / 2, y + 18, esc(ident)))
        name = NAMES.get(rin, "")
        label = "RIN %d" % rin + (" " + name if name else "")
        size = 10 if len(label) <= 13 else 8.5
        out.append('<text x="%g" y="%g" text-anchor="middle" '
                   'font-size="%g">%s</text>'
                   % (x + BOX_W / 2, y + 34, size, esc(label)))

    for rin in sorted(layout.x):
        box(rin, left(rin), top(rin))
    if unplaced:
        y = MARGIN + rows * ROW_H + 6
        out.append('<text x="%d" y="%g" font-size="12">Reached by no '
                   'numbering, so they keep their IDs:</text>'
                   % (MARGIN, y + BOX_H / 2 + 4))
        for i, rin in enumerate(unplaced):
            box(rin, MARGIN + 330 + i * (BOX_W + GAP), y)
    out.append("</svg>")
    return "\n".join(out) + "\n"


def main():
    args = sys.argv[1:]
    check = args[:1] == ["--check"]
    if check:
        args = args[1:]
    if len(args) != 3:
        sys.exit(__doc__)
    kinmark, examples, output = args
    kinmark = os.path.abspath(kinmark)
    with tempfile.TemporaryDirectory() as work:
        for name in ("INDIV2.DAT", "MARR2.DAT"):
            shutil.copy(os.path.join(examples, name), work)
        subprocess.run([kinmark], cwd=work, check=True,
                       stdout=subprocess.DEVNULL)
        people, marriages = load(work)
    picture = draw(people, marriages)
    if check:
        with open(output, encoding="utf-8", newline="\n") as f:
            if f.read() != picture:
                sys.exit("%s is not what the sample gives; draw it again: "
                         "python3 scripts/family_picture.py KINMARK "
                         "examples %s" % (output, output))
        print("%s: as the sample gives it" % output)
        return
    with open(output, "w", encoding="utf-8", newline="\n") as f:
        f.write(picture)


if __name__ == "__main__":
    main()
