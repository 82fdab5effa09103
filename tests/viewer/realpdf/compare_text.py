#!/usr/bin/python3
"""Compares the browser plug-in's page text with an independent extractor's (pdftotext, from
Debian's poppler-utils) on PDF files: the share of the extractor's words, page by page, that the
plug-in shows too. Not a test: the figures it prints are measurements.

usage: compare_text.py PDFBENCH FILE.pdf... (or @LIST, a file naming one PDF a line)

PDFBENCH is build/tests/pdfbench.exe, run through build/wine-own.sh. Prints one line a file
(its words, the share shown, pages blank with or without a note) and the totals.
"""
import collections
import os
import subprocess
import sys
import tempfile
import unicodedata

NOTE_PREFIXES = ("[Some text of this page", "[Some content of this page", "[This page holds more")


# The marks an extractor may write around right-to-left text: formatting, no words.
BIDI_MARKS = dict.fromkeys([0x200e, 0x200f, 0x202a, 0x202b, 0x202c, 0x202d, 0x202e, 0x2066, 0x2067, 0x2068, 0x2069])


def words(text):
    return unicodedata.normalize("NFKC", text.translate(BIDI_MARKS)).split()


def pages_of(text):
    pages = text.split("\f")
    if pages and pages[-1].strip() == "":
        pages.pop()
    return pages


def extractor_pages(path):
    out = subprocess.run(["pdftotext", "-enc", "UTF-8", path, "-"], capture_output=True)
    return pages_of(out.stdout.decode("utf-8", "replace"))


def plugin_texts(bench, paths, folder):
    outs = [os.path.join(folder, "%d.txt" % k) for k in range(len(paths))]
    wine_own = os.path.join(os.path.dirname(os.path.dirname(os.path.abspath(bench))), "wine-own.sh")
    for start in range(0, len(paths), 50):
        args = []
        for k in range(start, min(start + 50, len(paths))):
            args += ["Z:" + os.path.abspath(paths[k]).replace("/", "\\"), "Z:" + outs[k].replace("/", "\\")]
        subprocess.run([wine_own, "pagetext", bench, "text"] + args, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    texts = []
    for out in outs:
        try:
            with open(out, "rb") as f:
                texts.append(f.read().decode("utf-8", "replace"))
        except OSError:
            texts.append(None)
    return texts


def main():
    bench = sys.argv[1]
    paths = []
    for arg in sys.argv[2:]:
        if arg.startswith("@"):
            with open(arg[1:]) as f:
                paths += [line.strip() for line in f if line.strip()]
        else:
            paths.append(arg)
    with tempfile.TemporaryDirectory() as folder:
        texts = plugin_texts(bench, paths, folder)
    total = shown = 0
    low = []
    blank_silent = blank_said = noted_pages = 0
    for path, text in zip(paths, texts):
        theirs = extractor_pages(path)
        ours = pages_of(text) if text is not None else []
        file_total = file_shown = 0
        silent = said = 0
        for k, page in enumerate(theirs):
            want = collections.Counter(words(page))
            lines = ours[k].split("\n") if k < len(ours) else []
            notes = [l for l in lines if l.startswith(NOTE_PREFIXES)]
            body = "\n".join(l for l in lines if not l.startswith(NOTE_PREFIXES))
            have = collections.Counter(words(body))
            n = sum(want.values())
            file_total += n
            file_shown += sum((want & have).values())
            if notes:
                noted_pages += 1
            if n >= 20 and not body.strip():
                if notes:
                    said += 1
                else:
                    silent += 1
        total += file_total
        shown += file_shown
        blank_silent += silent
        blank_said += said
        share = 100.0 * file_shown / file_total if file_total else 100.0
        if share < 90:
            low.append(path)
        print("%-70s %8d words %6.1f%% pages %4d/%-4d blank %d (said %d)" %
              (path[-70:], file_total, share, len(ours), len(theirs), silent, said))
    print("files %d, words %d, shown %.2f%%, files under 90%%: %d, pages blank in silence: %d, blank and said why: %d, "
          "pages with a note: %d" % (len(paths), total, 100.0 * shown / max(total, 1), len(low), blank_silent,
                                     blank_said, noted_pages))


if __name__ == "__main__":
    main()
