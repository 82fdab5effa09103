/*
 * Round-trips strings and objects through an archive over an in-memory file, checking the exact
 * bytes written and the exceptions raised by malformed input. Storing tests build the archive in
 * an inner block, so it is gone before the file's bytes are copied or read back. Loading tests
 * wrap a byte vector in a memory file and read from it. Two small serializable classes supply one
 * versionable schema and one strict schema. Three helpers turn a memory file into bytes, load an
 * object of any class, and report a failed load as its cause code.
 */
#include <gtest/gtest.h>
#include "framework.h"
#include <vector>

namespace {

class CSample : public CObject {
    DECLARE_SERIAL(CSample)
public:
    CString m_text;
    short m_num = 0;
    CSample* m_pOther = nullptr;
    // Fields are written and read in the same order, and the linked object goes through
    // WriteObject/ReadObject, so a shared or cyclic reference is stored once and restored as the
    // same pointer.
    void Serialize(CArchive& ar) override {
        if (ar.IsStoring()) { ar << m_text << m_num; ar.WriteObject(m_pOther); }
        else { ar >> m_text >> m_num; m_pOther = static_cast<CSample*>(ar.ReadObject(RUNTIME_CLASS(CSample))); }
    }
};
// Schema 1 with the versionable flag, so an archive naming a different schema still loads (see
// BadClassSchemaAndIndex).
IMPLEMENT_SERIAL(CSample, CObject, VERSIONABLE_SCHEMA | 1)

class CStrict : public CObject {
    DECLARE_SERIAL(CStrict)
public:
    void Serialize(CArchive&) override {}
};
// Schema 2 without the versionable flag, so any other schema in the archive is refused with
// badSchema.
IMPLEMENT_SERIAL(CStrict, CObject, 2)

std::vector<BYTE> bytesOf(CMemFile& f) {
    // Copies GetLength bytes out of the file's buffer, so the vector stays valid after the file
    // changes or is destroyed.
    const BYTE* p = f.GetBuffer();
    return std::vector<BYTE>(p, p + f.GetLength());
}

CObject* loadFrom(const std::vector<BYTE>& bytes) {
    CMemFile f(const_cast<BYTE*>(bytes.data()), static_cast<UINT>(bytes.size()));
    CArchive ar(&f, CArchive::load);
    // A null class accepts any registered class; the caller owns the returned object.
    return ar.ReadObject(nullptr);
}

// Returns the archive exception's cause, or -1 when the load succeeds, in which case the loaded
// object is deleted; a caught exception is freed with Delete.
int archiveCause(const std::vector<BYTE>& bytes) {
    try {
        delete loadFrom(bytes);
    } catch (CArchiveException* e) {
        int c = e->m_cause;
        e->Delete();
        return c;
    }
    return -1;
}

} // namespace

TEST(ArchiveTest, StringLengthForms) {
    // Length prefixes: below 255, one byte; up to 0xFFFD, an 0xFF then a little-endian word; from
    // 0xFFFE, an 0xFF, 0xFFFF and a four-byte length, since 0xFFFE is the 16-bit marker. 70000 is
    // 0x00011170, written 70 11 01 00.
    struct Case { int length; std::vector<BYTE> prefix; } cases[] = {
        {0, {0x00}},
        {254, {0xFE}},
        {255, {0xFF, 0xFF, 0x00}},
        {0xFFFD, {0xFF, 0xFD, 0xFF}},
        {0xFFFE, {0xFF, 0xFF, 0xFF, 0xFE, 0xFF, 0x00, 0x00}},
        {70000, {0xFF, 0xFF, 0xFF, 0x70, 0x11, 0x01, 0x00}},
    };
    for (const Case& c : cases) {
        CMemFile f;
        {
            CArchive ar(&f, CArchive::store);
            ar << CString('q', c.length);
        }
        std::vector<BYTE> bytes = bytesOf(f);
        // The total is the prefix plus one byte per character, so the body follows the prefix with
        // nothing between.
        ASSERT_EQ(bytes.size(), c.prefix.size() + c.length) << c.length;
        EXPECT_TRUE(std::equal(c.prefix.begin(), c.prefix.end(), bytes.begin())) << c.length;
        f.SeekToBegin();
        CArchive in(&f, CArchive::load);
        CString back;
        in >> back;
        EXPECT_EQ(back.GetLength(), c.length);
    }
}

TEST(ArchiveTest, SixteenBitCharactersAreConverted) {
    // 0xFF 0xFFFE marks 16-bit characters; then the length, then two bytes a character.
    std::vector<BYTE> bytes = {0xFF, 0xFE, 0xFF, 0x03, 'a', 0, 'b', 0, 'c', 0, 0x05, 'p', 'l', 'a', 'i', 'n'};
    CMemFile f(bytes.data(), static_cast<UINT>(bytes.size()));
    CArchive ar(&f, CArchive::load);
    CString wide, narrow;
    ar >> wide >> narrow;
    EXPECT_EQ(wide, "abc");
    EXPECT_EQ(narrow, "plain");
}

TEST(ArchiveTest, TruncatedStringThrowsEndOfFile) {
    // A two-byte length of 0x1000 follows the 0xFF, but only two characters are there.
    std::vector<BYTE> bytes = {0xFF, 0x00, 0x10, 'a', 'b'};
    CMemFile f(bytes.data(), static_cast<UINT>(bytes.size()));
    CArchive ar(&f, CArchive::load);
    CString s;
    CArchiveException* e = nullptr;
    try { ar >> s; } catch (CArchiveException* pe) { e = pe; }
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->m_cause, CArchiveException::endOfFile);
    e->Delete();
}

TEST(ArchiveTest, ObjectsWithClassTagsAndReferences) {
    CSample a, b;
    a.m_text = "first";
    a.m_num = -2;
    b.m_text = "second";
    a.m_pOther = &b;
    b.m_pOther = &a;   // a cycle: b refers back to a by index
    CMemFile f;
    {
        CArchive ar(&f, CArchive::store);
        // Writing through a CObject pointer puts the class tag before a's fields.
        ar << static_cast<const CObject*>(&a);
    }
    std::vector<BYTE> bytes = bytesOf(f);
    // New class tag, schema 1 (without the versionable mark), name length and name.
    std::vector<BYTE> head = {0xFF, 0xFF, 0x01, 0x00, 0x07, 0x00, 'C', 'S', 'a', 'm', 'p', 'l', 'e'};
    ASSERT_GE(bytes.size(), head.size());
    EXPECT_TRUE(std::equal(head.begin(), head.end(), bytes.begin()));

    CObject* pOb = loadFrom(bytes);
    ASSERT_NE(pOb, nullptr);
    ASSERT_TRUE(pOb->IsKindOf(RUNTIME_CLASS(CSample)));
    CSample* pa = static_cast<CSample*>(pOb);
    EXPECT_EQ(pa->m_text, "first");
    EXPECT_EQ(pa->m_num, -2);
    ASSERT_NE(pa->m_pOther, nullptr);
    EXPECT_EQ(pa->m_pOther->m_text, "second");
    // b's link comes back as the first loaded object, so references are resolved by index rather
    // than read again.
    EXPECT_EQ(pa->m_pOther->m_pOther, pa);
    // CSample does not delete its linked object, so both are freed here.
    delete pa->m_pOther;
    delete pa;
}

TEST(ArchiveTest, BadClassSchemaAndIndex) {
    std::vector<BYTE> unknown = {0xFF, 0xFF, 0x01, 0x00, 0x04, 0x00, 'C', 'N', 'o', 'p'};
    EXPECT_EQ(archiveCause(unknown), CArchiveException::badClass);
    // CStrict has schema 2, so schema 5 is refused.
    std::vector<BYTE> strictWrongSchema = {0xFF, 0xFF, 0x05, 0x00, 0x07, 0x00, 'C', 'S', 't', 'r', 'i', 'c', 't'};
    EXPECT_EQ(archiveCause(strictWrongSchema), CArchiveException::badSchema);
    // After the header come five zero bytes: an empty string (one byte), a zero short (two) and
    // the two bytes of the object reference.
    std::vector<BYTE> versionableOtherSchema = {0xFF, 0xFF, 0x09, 0x00, 0x07, 0x00, 'C', 'S', 'a', 'm', 'p', 'l', 'e',
                                                0x00, 0x00, 0x00, 0x00, 0x00};
    CObject* p = loadFrom(versionableOtherSchema);
    ASSERT_NE(p, nullptr);
    delete p;
    // A reference to object index 5 when no object has been read yet.
    std::vector<BYTE> danglingObject = {0x05, 0x00};
    EXPECT_EQ(archiveCause(danglingObject), CArchiveException::badIndex);
    // Read little-endian as 0x8003, this differs from the object case only by its high bit, and it
    // names a class index nothing has defined.
    std::vector<BYTE> danglingClass = {0x03, 0x80};
    EXPECT_EQ(archiveCause(danglingClass), CArchiveException::badIndex);
    // A name length of 80 with no name bytes after it gives badClass, not endOfFile, so the length
    // is rejected before any name is read.
    std::vector<BYTE> nameTooLong = {0xFF, 0xFF, 0x01, 0x00, 0x50, 0x00};
    EXPECT_EQ(archiveCause(nameTooLong), CArchiveException::badClass);
}
