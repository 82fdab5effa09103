/*
 * Builds a reply in a zero-filled heap buffer that grows in chunks, as HTML rows and cells or as
 * plain text. Any mode other than plain becomes HTML; in plain mode the markup lengths are 0, so
 * the row and table calls append nothing and cells carry their text alone. Every write keeps a
 * null after the used bytes. Errors come back as -5.
 */
#include "Formatter.h"
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {
const char kBeginRow[] = "<TR>";
const char kEndRow[] = "</TR>\r\n";
const char kEndTable[] = "</TABLE>\r\n";
const char kBeginCell[] = "<TD>";
const char kEndCell[] = "</TD>\r\n";
}

Formatter::Formatter(int mode) : m_nMode(mode == MODE_PLAIN ? MODE_PLAIN : MODE_HTML)
{
    const bool html = m_nMode == MODE_HTML;
    // Markup bytes around one cell, reserved together with the cell's text.
    m_nCellOverhead = html ? int(strlen(kBeginCell) + strlen(kEndCell)) : 0;
    m_nEndTableLength = html ? int(strlen(kEndTable)) : 0;
    m_nBeginRowLength = html ? int(strlen(kBeginRow)) : 0;
    m_nEndRowLength = html ? int(strlen(kEndRow)) : 0;
}

Formatter::~Formatter()
{
    free(m_pBuffer);
}

int Formatter::initHeader()
{
    // The old buffer is freed only once the new chunk exists, so a failed call keeps the earlier
    // reply.
    char* p = static_cast<char*>(calloc(1, m_nChunk));
    if (!p)
        return -5;
    free(m_pBuffer);
    m_pBuffer = p;
    m_nUsed = 0;
    m_nCapacity = m_nChunk;
    return 0;
}

int Formatter::grow(int n)
{
    if (n <= 0)
        return 0;
    // Refuses sizes that could overflow used plus n plus a chunk.
    if (n >= INT_MAX - m_nUsed - m_nChunk)
        return -5;
    const int needed = m_nUsed + n;
    // The strict comparison keeps one byte free for the terminating null.
    if (m_pBuffer && needed < m_nCapacity)
        return 0;
    int capacity = m_pBuffer ? m_nCapacity : 0;
    // Grows in whole chunks; a need exactly equal to a multiple of the chunk gets one chunk more
    // for the null.
    while (needed >= capacity)
        capacity += m_nChunk;
    char* p = static_cast<char*>(realloc(m_pBuffer, capacity));
    if (!p)
        return -5;
    const int old = m_pBuffer ? m_nCapacity : 0;
    // Only the new tail is zeroed; the bytes already written stay.
    memset(p + old, 0, capacity - old);
    m_pBuffer = p;
    m_nCapacity = capacity;
    return 0;
}

int Formatter::append(const char* text, int n)
{
    if (int rc = grow(n))
        return rc;
    if (n > 0) {
        memcpy(m_pBuffer + m_nUsed, text, n);
        m_nUsed += n;
        m_pBuffer[m_nUsed] = '\0';
    }
    return 0;
}

int Formatter::beginRow()
{
    return append(kBeginRow, m_nBeginRowLength);
}

int Formatter::endRow()
{
    return append(kEndRow, m_nEndRowLength);
}

int Formatter::endTable()
{
    return append(kEndTable, m_nEndTableLength);
}

int Formatter::addText(const char* text, const char* /*cellName*/)
{
    if (!text)
        text = "";
    const size_t len = strlen(text);
    if (len > size_t(INT_MAX / 2))
        return -5;
    const int n = int(len);
    // The text and its markup are reserved in one step, so the appends below do not need to grow
    // the buffer again.
    if (int rc = grow(n + m_nCellOverhead))
        return rc;
    if (m_nMode == MODE_HTML)
        append(kBeginCell, int(strlen(kBeginCell)));
    append(text, n);
    if (m_nMode == MODE_HTML)
        append(kEndCell, int(strlen(kEndCell)));
    return 0;
}

int Formatter::addNumber(long value, const char* cellName)
{
    char digits[24];
    // Any long fits in 24 characters with its sign and null.
    snprintf(digits, sizeof digits, "%ld", value);
    return addText(digits, cellName);
}

int Formatter::addCount(long value)
{
    if (m_nMode != MODE_HTML)
        return 0;
    char digits[24];
    // Written in HTML mode only, as the number followed by a semicolon.
    int n = snprintf(digits, sizeof digits, "%ld;", value);
    return append(digits, n);
}
