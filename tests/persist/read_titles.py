#!/usr/bin/python3
"""Reads the titles and notes the plug-ins stored, with an independent dBASE reader.

Every table is read in the code page it declares (1252), strictly: each stored text is valid
there. A text that code page cannot hold is stored as UTF-7 (RFC 2152) of the byte order mark
and the text, so it begins "+/v"; Python's own codec reads it back.
"""
import os
import sys
import unittest

from dbfread import DBF

FOLDER = sys.argv.pop(1) if len(sys.argv) > 1 else "."


def text(stored):
    if stored and stored.startswith("+/v") and stored[3:4] in ("8", "9", "+", "/"):
        decoded = stored.encode("ascii").decode("utf-7")
        assert decoded.startswith("\ufeff")
        return decoded[1:]
    return stored


def live_rows(name):
    path = os.path.join(FOLDER, name)
    return list(DBF(path, encoding="cp1252", char_decode_errors="strict"))


class StoredTitles(unittest.TestCase):
    def test_bookmark_titles_of_the_in_process_viewer(self):
        titles = [text(row["TITLE"]) for row in live_rows("titles-Tessmarks.dbf")]
        self.assertEqual(titles, [
            "Intro",
            "Caf\u00e9 chapter",
            "Step \u2013 one",
            "Schritt \u2013 3",
            "\u2014 \u2019quoted\u2019 \u201cdouble\u201d 20 \u20ac",
            "\u039a\u03b5\u03c6\u03ac\u03bb\u03b1\u03b9\u03bf 3",
            "\u65e5\u672c\u8a9e\u306e\u7ae0",
            "+/v8- looks marked",
            "Smile \U0001F600 past the basic plane",
            "x" * 127 + "\u2013",
        ])
        # The titles the code page holds are stored as themselves.
        rows = live_rows("titles-Tessmarks.dbf")
        self.assertEqual(rows[3]["TITLE"], "Schritt \u2013 3")
        self.assertEqual(rows[1]["TITLE"], "Caf\u00e9 chapter")

    def test_notes_of_the_in_process_viewer(self):
        rows = live_rows("notes-tessanno.dbf")
        self.assertEqual([(text(r["TITLE"]), text(r["TEXT"])) for r in rows], [
            ("R\u00e9viseur \u2013 \u03b1",
             "\u03a3\u03b7\u03bc\u03b5\u03af\u03c9\u03c3\u03b7 \u2013 \u65e5\u672c"),
            ("reviewer", "Caf\u00e9 note"),
        ])

    def test_bookmark_titles_of_the_viewer_program(self):
        titles = [text(row["TITLE"]) for row in live_rows("viewer-Tessmarks.dbf")]
        self.assertEqual(titles, [
            "Schritt \u2013 3",
            "\u2014 \u2019quoted\u2019 \u201cdouble\u201d \u2026 20 \u20ac",
            "Caf\u00e9 chapter",
            "\u039a\u03b5\u03c6\u03ac\u03bb\u03b1\u03b9\u03bf 3",
            "\u65e5\u672c\u8a9e\u306e\u7ae0",
            "\u00fe\u00ffab",
            "\u00ef\u00bb\u00bfTitel",
        ])

    def test_notes_with_bytes_1252_leaves_undefined(self):
        rows = live_rows("strict-notes-tessanno.dbf")
        self.assertEqual([(text(r["TITLE"]), text(r["TEXT"])) for r in rows], [
            ("reviewer", "Dagger \u2020 and \u201cquoted\u201d"),
            ("Editor \u201c1\u201d", "\u00e9" * 254),
            ("reviewer", "+/v8 looks marked"),
        ])

    def test_notes_of_the_viewer_program(self):
        rows = live_rows("viewer-tessanno.dbf")
        self.assertEqual([(text(r["TITLE"]), text(r["TEXT"])) for r in rows], [
            ("Caf\u00e9 \u2020", "Dagger \u2020 and \u201cquote"),
            ("reviewer", "plain note"),
            ("\u0394", "\u03b1\u03b2\u03b3 \u7b2c\u4e00\u7ae0"),
        ])


if __name__ == "__main__":
    unittest.main(verbosity=2)
