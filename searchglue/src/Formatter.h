// Formatter: the growable text buffer that a search reply is written into, as HTML table rows
// (rows and cells only, closed by an end tag), a count, or plain text.
#pragma once

class Formatter {
public:
    enum { MODE_HTML = 2, MODE_PLAIN = 3 };
    enum { kChunk = 512 };

    explicit Formatter(int mode);
    ~Formatter();
    Formatter(const Formatter&) = delete;
    Formatter& operator=(const Formatter&) = delete;

    // Each operation returns 0, or -5 when memory runs out (the buffer then stays as it was).
    int initHeader();                 // starts the reply: one cleared chunk, nothing written
    int grow(int n);                  // room for n more bytes and the terminating zero
    int beginRow();                   // "<TR>" (HTML mode)
    int endRow();                     // "</TR>\r\n" (HTML mode)
    int endTable();                   // "</TABLE>\r\n" (HTML mode)
    // A cell: "<TD>" text "</TD>\r\n" in HTML mode, the text alone in plain mode. The cell name
    // labels the column for the reader of the code; it is not written.
    int addText(const char* text, const char* cellName);
    int addNumber(long value, const char* cellName);
    int addCount(long value);         // "N;" in HTML mode, nothing in plain mode
    // The bytes that a row of cells of these text lengths takes (beginRow, the cells, endRow).
    long long rowSize(long long textBytes, int cells) const
    {
        return m_nBeginRowLength + textBytes + (long long)cells * m_nCellOverhead + m_nEndRowLength;
    }

    const char* buffer() const { return m_pBuffer; }
    int length() const { return m_nUsed; }
    int capacity() const { return m_nCapacity; }
    int mode() const { return m_nMode; }

private:
    int append(const char* text, int n);

    char* m_pBuffer = nullptr;
    int m_nUsed = 0;
    int m_nCapacity = 0;
    int m_nChunk = kChunk;
    int m_nCellOverhead;
    int m_nEndTableLength;
    int m_nBeginRowLength;
    int m_nEndRowLength;
    int m_nMode;
};
