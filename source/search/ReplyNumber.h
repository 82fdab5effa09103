// Numbers in the search services' replies (counts, page numbers, page counts and scores), written
// as decimal text. Text that is no number, or a number that does not fit, is damaged data: these
// readers say so, and the caller never shows it wrapped round or negative.
#pragma once
#include "framework.h"
#include <cstddef>
#include <cstdint>

// Decimal digits, blanks around them allowed, of a value from 0 to 2147483647. False for empty
// text, any other character (a sign included) and a value that does not fit.
bool ReadReplyCount(const char* text, size_t length, int32_t* value);
inline bool ReadReplyCount(const CString& text, int32_t* value) {
    return ReadReplyCount(text.GetString(), static_cast<size_t>(text.GetLength()), value);
}

// A decimal fraction, blanks around it allowed, that a float holds. False for empty text, other
// text behind the number, and a value that is not finite or lies beyond a float's range.
bool ReadReplyFraction(const char* text, size_t length, float* value);
inline bool ReadReplyFraction(const CString& text, float* value) {
    return ReadReplyFraction(text.GetString(), static_cast<size_t>(text.GetLength()), value);
}

// total + count into total, both counts; false, total untouched, when the sum does not fit.
bool AddReplyCount(int32_t* total, int32_t count);
