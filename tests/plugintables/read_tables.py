#!/usr/bin/python3
"""Reads the plug-ins' tables with an independent dBASE reader and checks every value."""
import sys
import unittest

from dbfread import DBF

FOLDER = sys.argv.pop(1) if len(sys.argv) > 1 else "."


def rows(name, deleted=False):
    table = DBF(f"{FOLDER}/{name}", encoding="cp1252", char_decode_errors="strict")
    return table, list(table.deleted if deleted else table)


class PluginTables(unittest.TestCase):
    def test_bookmark_table(self):
        table, live = rows("Tessmarks.dbf")
        self.assertEqual(table.field_names, [
            "TITLE", "DEST_PAGEN", "DEST_FIT_T", "DEST_TOP", "DEST_BOTTO", "DEST_RIGHT",
            "DEST_LEFT", "DEC_KEY1", "DEST_ZOOM", "FIT_TYPE", "KEY", "DOC_ID"])
        self.assertEqual([f.length for f in table.fields], [129, 5, 6, 20, 20, 20, 20, 20, 20, 5, 15, 20])
        self.assertEqual(len(live), 1)
        row = live[0]
        self.assertEqual(row["TITLE"], "Caf\u00e9 chapter")
        self.assertEqual((row["DEST_PAGEN"], row["DEST_FIT_T"], row["DEST_TOP"], row["DEST_LEFT"]),
                         ("12", "XYZ", "700", "-3"))
        self.assertEqual((row["DEC_KEY1"], row["FIT_TYPE"], row["DEST_ZOOM"]), ("VOID", "VOID", "1.000000"))
        self.assertEqual((row["KEY"], row["DOC_ID"]), ("0", "1025501231"))
        _, deleted = rows("Tessmarks.dbf", deleted=True)
        self.assertEqual([r["TITLE"] for r in deleted], ["consumed"])

    def test_string_store(self):
        table, live = rows("Tessbmstr.dbf")
        self.assertEqual([(f.name, f.type, f.length) for f in table.fields],
                         [("ID", "C", 20), ("STRING", "M", 10)])
        self.assertEqual([(r["ID"], r["STRING"]) for r in live],
                         [("1025501231", "0*0*0*1*1*1*1*0*0*-1"), ("00000", "b" * 700)])

    def test_annotation_table(self):
        table, live = rows("tessanno.dbf")
        self.assertEqual(len(table.fields), 17)
        self.assertEqual(table.field_names[10:17],
                         ["DOC_ID", "COLLECTION", "TITLE", "PAGE", "NUM_ANNOTS", "STATE", "TEXT"])
        self.assertEqual([(r["PAGE"], r["STATE"], r["TEXT"]) for r in live],
                         [("4", "1", "first line\r\nsecond line"), ("5", "0", None)])
        self.assertEqual((live[0]["TOP"], live[0]["LEFT"], live[0]["TITLE"], live[0]["DOC_ID"]),
                         ("700", "250", "reviewer", "1025501231"))
        self.assertEqual(live[0]["COLOR1"], "")


if __name__ == "__main__":
    unittest.main(verbosity=2)
