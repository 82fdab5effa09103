#!/usr/bin/python3
"""Writes PDF files as today's producers write them, and what an independent reader (qpdf) reads
in each: the page count and the outline titles. The viewer's tests read the files and compare.

usage: make_fixtures.py OUTDIR

OUTDIR/truth.tsv holds one line per fact, fields separated by tabs:
  FILE  expect  open|password|damaged
  FILE  pages   N
  FILE  title   LEVEL  TITLE (UTF-8)
  FILE  words   PAGE   WORDS (a joined manual's longer words, as Ghostscript reads them)
  FILE  text    PAGE   WORDS (every word of the page, as pdftotext reads it: UTF-8, in Unicode's
                       compatibility form, separated by spaces)
"""
import gzip
import json
import os
import re
import subprocess
import sys
import unicodedata

UNICODE_TITLES = [
    (1, "日本語の章"),
    (2, "Ελληνικό τμήμα"),
    (2, "Русский раздел"),
    (1, "Schritt – 3"),
    (2, "Dashes — and ’quotes’ “like” these cost €5"),
    (1, "Plain Latin-1: Größe und Maß"),
    (1, "Anhang"),
]


def run(*args):
    subprocess.run(args, check=True, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)


def reportlab_file(path, titles, pages):
    from reportlab.pdfgen import canvas
    c = canvas.Canvas(path)
    # Each entry has a destination of its own (entries of one destination are one entry), each
    # on a page further on.
    for p in range(pages):
        c.drawString(72, 720, "Page %d of the reportlab manual" % (p + 1))
        for k in range(len(titles)):
            if k * pages // len(titles) == p:
                c.bookmarkPage("o%d" % k)
        c.showPage()
    for k, (level, title) in enumerate(titles):
        c.addOutlineEntry(title, "o%d" % k, level=level - 1)
    c.save()


def cairo_file(path):
    # cairo writes no /ID.
    import cairo
    surface = cairo.PDFSurface(path, 595, 842)
    ctx = cairo.Context(surface)
    parent = cairo.PDF_OUTLINE_ROOT
    for p, title in enumerate(["日本語の章", "Kapitel – 2 ’€", "Κεφάλαιο 3", "Глава 4"]):
        ctx.move_to(72, 72)
        ctx.show_text("Page %d" % (p + 1))
        item = surface.add_outline(parent, title, "page=%d" % (p + 1), 0)
        if p == 0:
            parent = item
        surface.show_page()
    surface.finish()


def ghostscript_file(path, pages, entries):
    """A PostScript program through Ghostscript's pdfwrite: pages with an outline of `entries`
    items spread over them, made by pdfmarks."""
    ps = path + ".ps"
    with open(ps, "w") as f:
        f.write("%!PS\n/Helvetica findfont 12 scalefont setfont\n")
        f.write("1 1 %d { /n exch def 72 720 moveto (Page ) show n 10 string cvs show\n" % pages)
        f.write("  n %d mul %d idiv n 1 sub %d mul %d idiv gt { [ /Title (Section ) n 10 string cvs concatstrings "
                "/Page n /OUT pdfmark } if showpage } for\n" % (entries, pages, entries, pages))
        f.write("/concatstrings { exch dup length 2 index length add string dup dup 4 2 roll copy length "
                "4 -1 roll putinterval } bind def\n")
    # concatstrings must exist before the loop runs: put it first.
    body = open(ps).read().split("\n")
    helper = [l for l in body if l.startswith("/concatstrings")]
    rest = [l for l in body if not l.startswith("/concatstrings")]
    with open(ps, "w") as f:
        f.write("\n".join(rest[:1] + helper + rest[1:]))
    run("gs", "-q", "-dNOPAUSE", "-dBATCH", "-dSAFER", "-sDEVICE=pdfwrite", "-o", path, ps)
    os.remove(ps)


def incremental_update(source, path, new_title):
    """The source with one update appended: its first outline item retitled."""
    data = open(source, "rb").read()
    info = json.loads(subprocess.run(["qpdf", "--json", "--json-key=outlines", source], check=True,
                                     capture_output=True).stdout)
    number = int(info["outlines"][0]["object"].split()[0])
    text = subprocess.run(["qpdf", "--show-object=%d" % number, source], check=True,
                          capture_output=True).stdout.decode("latin-1").strip()
    start = text.index("/Title")
    end = text.index(")", start) if text[start:].lstrip("/Title ").startswith("(") else text.index(">", start)
    utf16 = "".join("%04x" % ord(c) for c in new_title)
    text = text[:start] + "/Title <feff" + utf16 + ">" + text[end + 1:]
    # The update: the object, a classic section for it and a trailer leading to the older one.
    trailer = subprocess.run(["qpdf", "--show-object=trailer", source], check=True,
                             capture_output=True).stdout.decode("latin-1")
    root = re.search(r"/Root (\d+ \d+ R)", trailer).group(1)
    size = int(re.search(r"/Size (\d+)", trailer).group(1))
    prev = int(data[data.rindex(b"startxref") + 9:].split()[0])
    data += b"\n"
    offset = len(data)
    update = ("%d 0 obj\n%s\nendobj\n" % (number, text)).encode("latin-1")
    xref_at = offset + len(update)
    update += b"xref\n%d 1\n%010d 00000 n \n" % (number, offset)
    update += ("trailer\n<< /Size %d /Root %s /Prev %d >>\nstartxref\n%d\n%%%%EOF\n" %
               (size, root, prev, xref_at)).encode("latin-1")
    open(path, "wb").write(data + update)


def truth(path, name, out, expect="open"):
    out.append("%s\texpect\t%s" % (name, expect))
    if expect == "password":
        return
    info = json.loads(subprocess.run(["qpdf", "--json", "--json-key=pages", "--json-key=outlines", path],
                                     check=True, capture_output=True).stdout)
    out.append("%s\tpages\t%d" % (name, len(info["pages"])))

    def walk(items, level):
        for item in items:
            out.append("%s\ttitle\t%d\t%s" % (name, level, item["title"]))
            walk(item.get("kids", []), level + 1)
    walk(info["outlines"], 1)


# Manuals of Debian's TeX Live documentation, as the set-up unpacks them (tools/install-deps.sh):
# pdfTeX's (Type 1 fonts and their encodings), LuaTeX's and XeTeX's (Type 0 fonts with
# Identity-H codes in hexadecimal strings and /ToUnicode maps).
TEX_DOCS = "/usr/local/share/tessarin/test-documents"
TEX_MANUALS = [
    ("texlive-fonts-recommended-doc", "latex/euro/euro.pdf"),
    ("texlive-luatex", "luatex/luakeys/luakeys.pdf"),
    ("texlive-luatex", "luatex/lualibs/lualibs.pdf"),
    ("texlive-xetex", "xelatex/xeindex/xeindex.pdf"),
    ("texlive-xetex", "xelatex/xevlna/xevlna.pdf"),
]
# The marks an extractor writes around right-to-left text: formatting, no words.
BIDI_MARKS = dict.fromkeys([0x200e, 0x200f, 0x202a, 0x202b, 0x202c, 0x202d, 0x202e, 0x2066, 0x2067, 0x2068, 0x2069])


def extractor_words(path, name, out):
    """Each page's words as pdftotext reads them."""
    text = subprocess.run(["pdftotext", "-enc", "UTF-8", path, "-"], check=True, capture_output=True).stdout
    pages = text.decode("utf-8", "replace").split("\f")
    for k, page in enumerate(pages):
        words = unicodedata.normalize("NFKC", page.translate(BIDI_MARKS)).split()
        if words:
            out.append("%s\ttext\t%d\t%s" % (name, k + 1, " ".join(words)))


def main():
    out_dir = sys.argv[1]
    os.makedirs(out_dir, exist_ok=True)
    os.chdir(out_dir)
    lines = []
    reportlab_file("reportlab.pdf", UNICODE_TITLES, 5)
    cairo_file("cairo-no-id.pdf")
    ghostscript_file("ghostscript.pdf", 40, 6)
    made = ["reportlab.pdf", "cairo-no-id.pdf", "ghostscript.pdf"]
    # qpdf's rewrites: object streams (as pdfTeX writes them), linearized, both, encrypted.
    variants = {
        "objstm": ["--object-streams=generate"],
        "linearized": ["--linearize"],
        "linearized-objstm": ["--linearize", "--object-streams=generate"],
        "rc4-40": ["--allow-weak-crypto", "--encrypt", "", "owner", "40", "--"],
        "rc4-128": ["--allow-weak-crypto", "--encrypt", "", "owner", "128", "--use-aes=n", "--"],
        "aes-128": ["--allow-weak-crypto", "--encrypt", "", "owner", "128", "--use-aes=y", "--"],
        "aes-256": ["--encrypt", "", "owner", "256", "--"],
        "aes-256-linearized-objstm": ["--linearize", "--object-streams=generate", "--encrypt", "", "owner", "256", "--"],
    }
    for base in ["reportlab.pdf", "ghostscript.pdf"]:
        stem = base[:-4]
        for tag, args in variants.items():
            name = "%s-%s.pdf" % (stem, tag)
            run("qpdf", *args, base, name)
            made.append(name)
    run("qpdf", "--allow-weak-crypto", "--encrypt", "", "owner", "128", "--use-aes=y", "--", "cairo-no-id.pdf", "cairo-no-id-aes-128.pdf")
    run("qpdf", "--allow-weak-crypto", "--encrypt", "", "owner", "128", "--use-aes=n", "--", "cairo-no-id.pdf", "cairo-no-id-rc4-128.pdf")
    made += ["cairo-no-id-aes-128.pdf", "cairo-no-id-rc4-128.pdf"]
    # AES-256 keys and salts are new each time: a few files give the key derivation's rounds
    # (a number that varies with them) room to vary.
    for k in range(16):
        name = "cairo-no-id-aes-256-%02d.pdf" % k
        run("qpdf", "--encrypt", "", "owner", "256", "--", "cairo-no-id.pdf", name)
        made.append(name)
    for name in made:
        truth(name, name, lines)
    run("qpdf", "--object-streams=disable", "reportlab.pdf", "reportlab-classic.pdf")
    incremental_update("reportlab-classic.pdf", "reportlab-updated.pdf", "Überarbeitet – neu")
    truth("reportlab-updated.pdf", "reportlab-updated.pdf", lines)
    # Needs a user password: refused with a message.
    run("qpdf", "--encrypt", "secret", "owner", "256", "--", "reportlab.pdf", "password.pdf")
    truth("password.pdf", "password.pdf", lines, "password")
    # Cut at 70 %: no cross-reference data or trailer left.
    for source in ["reportlab-objstm.pdf", "ghostscript-linearized.pdf"]:
        data = open(source, "rb").read()
        name = source[:-4] + "-cut70.pdf"
        open(name, "wb").write(data[: len(data) * 7 // 10])
        lines.append("%s\texpect\tdamaged" % name)
    # Debian's own documentation (pdfTeX, object streams), where the packages the set-up brings
    # along have put it.
    for source, name in [("/usr/share/doc/fontconfig/fontconfig-user.pdf.gz", "debian-fontconfig-user.pdf"),
                         ("/usr/share/doc/shared-mime-info/shared-mime-info-spec.pdf", "debian-shared-mime-info-spec.pdf")]:
        if os.path.exists(source):
            opener = gzip.open if source.endswith(".gz") else open
            with opener(source, "rb") as f:
                open(name, "wb").write(f.read())
            truth(name, name, lines)
    # The same documentation joined into one manual of several MB, as qpdf joins files (each
    # copy under a name of its own, so that each stays a copy of its own), and the words an
    # independent reader (Ghostscript's text output) finds on its later pages.
    joined = [name for name in ["debian-fontconfig-user.pdf", "debian-shared-mime-info-spec.pdf"] if os.path.exists(name)]
    if joined:
        copies = []
        for k in range(36 // len(joined)):
            for name in joined:
                copy = "copy-%02d-%s" % (k, name)
                with open(name, "rb") as f:
                    open(copy, "wb").write(f.read())
                copies.append(copy)
        run("qpdf", "--empty", "--pages", *copies, "--", "debian-joined-manual.pdf")
        for copy in copies:
            os.remove(copy)
        truth("debian-joined-manual.pdf", "debian-joined-manual.pdf", lines)
        pages = int(subprocess.run(["qpdf", "--show-npages", "debian-joined-manual.pdf"], check=True,
                                   capture_output=True, text=True).stdout)
        for page in sorted({pages * 3 // 4, pages - 1, pages}):
            text = subprocess.run(["gs", "-q", "-dNOPAUSE", "-dBATCH", "-dSAFER", "-sDEVICE=txtwrite",
                                   "-dFirstPage=%d" % page, "-dLastPage=%d" % page, "-sOutputFile=-",
                                   "debian-joined-manual.pdf"], check=True, capture_output=True).stdout
            words = sorted(set(re.findall(rb"[A-Za-z]{6,}", text)))
            lines.append("debian-joined-manual.pdf\twords\t%d\t%s" % (page, b" ".join(words).decode("ascii")))
    for package, manual in TEX_MANUALS:
        source = os.path.join(TEX_DOCS, package, "usr/share/doc/texlive-doc", manual)
        if os.path.exists(source):
            name = "texlive-" + os.path.basename(manual)
            with open(source, "rb") as f:
                open(name, "wb").write(f.read())
            truth(name, name, lines)
            extractor_words(name, name, lines)
    # A manual of the size of a large product manual, with its object streams as pdfTeX writes them.
    ghostscript_file("large.pdf", 2415, 1426)
    run("qpdf", "--object-streams=generate", "large.pdf", "large-manual.pdf")
    os.remove("large.pdf")
    truth("large-manual.pdf", "large-manual.pdf", lines)
    with open("truth.tsv", "w", encoding="utf-8") as f:
        f.write("\n".join(lines) + "\n")


if __name__ == "__main__":
    main()
