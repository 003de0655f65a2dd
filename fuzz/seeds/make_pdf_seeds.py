#!/usr/bin/env python3
"""Writes the small hand-made PDF seeds of the PDF fuzz targets into pdf/,
and the page-geometry seed of pdf_geometry_fuzz into pdf_geometry/.

Unlike the cairo-drawn test PDFs (compressed streams, embedded fonts), these
are plain text from the first byte to the last: uncompressed content
streams, a base-14 font and a ToUnicode map for the Japanese characters, so
that the fuzzer's mutations land in operators, numbers and dictionaries.
Run it again after changing it; the files are committed.
"""
import os

OUT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "pdf")

# Characters beyond ASCII, each given a one-byte code from 0x80 on.
EXTRA = "～〜令和年月日院長山田花子太郎男女再診初ｶｳﾝｾﾘﾝｸﾞ勤務予定表休佐藤鈴木歳　．予約一覧★相談曜備考水木金"
CODES = {ch: 0x80 + i for i, ch in enumerate(EXTRA)}


def encode(text):
    out = []
    for ch in text:
        code = CODES.get(ch, ord(ch))
        if code > 0xFF or (0x7F <= code < 0x80):
            raise ValueError("no code for %r" % ch)
        out.append("\\%03o" % code if code >= 0x80 or ch in "()\\" else ch)
    return "".join(out)


def to_unicode():
    lines = ["/CIDInit /ProcSet findresource begin 12 dict begin begincmap",
             "/CMapName /Seed def /CMapType 2 def",
             "1 begincodespacerange <00> <FF> endcodespacerange",
             "1 beginbfrange <20> <7E> <0020> endbfrange",
             "%d beginbfchar" % len(CODES)]
    for ch, code in CODES.items():
        lines.append("<%02X> <%04X>" % (code, ord(ch)))
    lines += ["endbfchar", "endcmap CMapName currentdict /CMap defineresource pop end end"]
    return "\n".join(lines)


def pdf(pages, height):
    """pages: list of content stream texts. Returns the file's bytes."""
    objects = []  # bodies; object n is objects[n - 1]
    font = 3 + 2 * len(pages)
    kids = " ".join("%d 0 R" % (3 + 2 * i) for i in range(len(pages)))
    objects.append("<< /Type /Catalog /Pages 2 0 R >>")
    objects.append("<< /Type /Pages /Kids [%s] /Count %d >>" % (kids, len(pages)))
    for i, content in enumerate(pages):
        objects.append("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 %d] "
                       "/Resources << /Font << /F1 %d 0 R >> >> /Contents %d 0 R >>"
                       % (height, font, 4 + 2 * i))
        objects.append("<< /Length %d >>\nstream\n%s\nendstream" % (len(content) + 0, content))
    objects.append("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /FirstChar 32 /LastChar 255 "
                   "/Widths [%s] /ToUnicode %d 0 R >>" % (" ".join(["500"] * 224), font + 1))
    cmap = to_unicode()
    objects.append("<< /Length %d >>\nstream\n%s\nendstream" % (len(cmap), cmap))
    out = "%PDF-1.4\n"
    offsets = []
    for n, body in enumerate(objects, 1):
        offsets.append(len(out.encode("latin-1")))
        out += "%d 0 obj\n%s\nendobj\n" % (n, body)
    xref = len(out.encode("latin-1"))
    out += "xref\n0 %d\n0000000000 65535 f \n" % (len(objects) + 1)
    out += "".join("%010d 00000 n \n" % o for o in offsets)
    out += "trailer\n<< /Size %d /Root 1 0 R >>\nstartxref\n%d\n%%%%EOF\n" % (len(objects) + 1, xref)
    return out.encode("latin-1")


def text(x, top, s, height, size=6):
    # Baseline a font size below the top, in PDF coordinates (y up).
    return "BT /F1 %g Tf 1 0 0 1 %g %g Tm (%s) Tj ET" % (size, x, height - top - size, encode(s))


def hline(x0, x1, top, height):
    return "%g %g m %g %g l S" % (x0, height - top, x1, height - top)


def vline(x, top, bottom, height):
    return "%g %g m %g %g l S" % (x, height - top, x, height - bottom)


def list_page(height=842):
    ops = ["0.5 w", text(20, 40, "予約一覧 令和8.07.06", height)]
    rows = [
        [(20, "令和8.07.06"), (62, "9:00～9:30"), (118, "再診"), (142, "1234"), (181, "山田　花子"),
         (260, "45"), (373, "院長"), (402, "Dr1"), (427, "SRP"), (562, "★")],
        [(62, "9:30～10:00"), (118, "初診"), (142, "98"), (185, "76"), (181, "佐藤太郎"),
         (402, "ｳﾝｾﾘﾝｸﾞ2"), (427, "相談")],
        [(62, "7:59～8:30"), (142, "555"), (181, "鈴木"), (402, "DH1")],
    ]
    top = 60
    ops.append(hline(20, 575, top, height))
    ops.append(text(22, top + 4, "予約日", height))
    top += 16
    for row in rows:
        ops.append(hline(20, 575, top, height))
        for x, s in row:
            ops.append(text(x, top + 4, s, height))
        top += 16
    ops.append(hline(20, 575, top, height))
    return "\n".join(ops)


def shift_page(height=842):
    ops = ["0.5 w", text(30, 30, "2026年7月 勤務予定表", height, 10)]
    cols = [30, 52, 74, 124, 186, 248]
    rows = [["日", "曜", "備考", "院長", "DH．佐藤"],
            ["1", "水", "", "9:00～18:00", "休"],
            ["2", "木", "休診", "", ""],
            ["4", "金", "", "9:00～", "13:00～18:00"]]
    top = 70
    tops = [top + 15 * i for i in range(len(rows) + 1)]
    for t in tops:
        ops.append(hline(cols[0], cols[-1], t, height))
    for x in cols:
        ops.append(vline(x, tops[0], tops[-1], height))
    for r, row in enumerate(rows):
        for c, s in enumerate(row):
            if s:
                ops.append(text(cols[c] + 2, tops[r] + 4, s, height, 7))
    # A second line in the last cell: the range broken after "～".
    ops.append(text(cols[3] + 2, tops[3] + 9, "18:00", height, 4))
    return "\n".join(ops)


# The glyph texts of pdf_geometry_fuzz.cc, in its order.
GEOMETRY_TEXTS = ["0", "1", "2", "3", "4", "5", "6", "7", "8", "9", ":", "～", "〜", "/", "年", "月",
                  "日", "令", "和", ".", " ", "\u3000", "ｶ", "ｳ", "ﾝ", "ｾ", "ﾘ", "ｸ", "ﾞ", "ア", "山", "田",
                  "院", "長", "D", "r", "H", "T", "C", "．", "fi", "", "\ufffd", "(", "歳", "-", "１", "\n"]


def geometry_seed():
    """A list band and a small ruled table in the input form of pdf_geometry_fuzz.cc."""
    out = bytearray()

    def pos(v):
        raw = int(round(v * 10))
        out.extend([raw & 0xFF, raw >> 8])

    def glyphs(x, top, s, w=3.0, h=6.0):
        for ch in s:
            out.append(0)
            out.append(GEOMETRY_TEXTS.index(ch))
            pos(x), pos(w * 10), pos(top), pos(h * 10)
            out.append(1)
            x += w

    def segment(x0, x1, top):
        out.append(1)
        pos(x0), pos(x1), pos(top), pos(top)

    def edge(horizontal, a, length, b):
        out.extend([2, 0 if horizontal else 1])
        if horizontal:
            pos(a), pos(length), pos(b)
        else:
            pos(a), pos(b), pos(length)

    for top in (60, 76, 92):
        segment(20, 575, top)
    glyphs(20, 80, "令和8.07.06")
    glyphs(62, 80, "9:00～10:00")
    glyphs(142, 80, "12")
    glyphs(185, 80, "34")
    glyphs(181, 80, "山田")
    glyphs(402, 80, "ｳﾝｾﾘﾝｸﾞ2")
    cols, rows = [30, 52, 74, 124, 186], [300, 315, 330]
    for t in rows:
        edge(True, cols[0], cols[-1] - cols[0], t)
    for x in cols:
        edge(False, x, rows[-1] - rows[0], rows[0])
    glyphs(20, 280, "2026年7月")
    glyphs(126, 303, "院長")
    glyphs(188, 303, "DH．山田")
    glyphs(32, 318, "1")
    glyphs(126, 318, "9:00～18:00")
    return bytes(out)


def main():
    os.makedirs(OUT, exist_ok=True)
    seeds = {
        "list.pdf": pdf([list_page()], 842),
        "list-two-pages.pdf": pdf([list_page(), list_page()], 842),
        "shift.pdf": pdf([shift_page()], 842),
    }
    for name, data in seeds.items():
        with open(os.path.join(OUT, name), "wb") as f:
            f.write(data)
    geometry = os.path.join(os.path.dirname(OUT), "pdf_geometry")
    os.makedirs(geometry, exist_ok=True)
    with open(os.path.join(geometry, "list-and-table.bin"), "wb") as f:
        f.write(geometry_seed())


if __name__ == "__main__":
    main()
