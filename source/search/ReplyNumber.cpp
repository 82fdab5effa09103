/*
 * Reads counts and fractions from text given as a pointer and length, trimming blanks around it,
 * and adds counts with an overflow check. Each function leaves its output unchanged when it fails.
 */
#include "ReplyNumber.h"
#include <cfloat>
#include <cmath>
#include <cstdlib>
#include <string>

namespace {

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// [*first, *last) := the text without the blanks around it; false when nothing else is left.
bool trimmed(const char* text, size_t length, const char** first, const char** last) {
    if (!text) return false;
    *first = text;
    *last = text + length;
    while (*first < *last && isBlank(**first)) ++*first;
    while (*last > *first && isBlank((*last)[-1])) --*last;
    return *first < *last;
}

} // namespace

// After trimming, only digits are accepted, so signs fail. For example, " 42 " gives 42, while
// "2147483648" fails on its last digit.
bool ReadReplyCount(const char* text, size_t length, int32_t* value) {
    const char *p, *end;
    if (!trimmed(text, length, &p, &end)) return false;
    int64_t n = 0;
    for (; p < end; ++p) {
        if (*p < '0' || *p > '9') return false;
        n = n * 10 + (*p - '0');
        if (n > INT32_MAX) return false;
    }
    *value = static_cast<int32_t>(n);
    return true;
}

bool ReadReplyFraction(const char* text, size_t length, float* value) {
    const char *first, *last;
    if (!trimmed(text, length, &first, &last)) return false;
    std::string number(first, last);   // a terminated copy: the cell need not be
    char* stop = nullptr;
    // The whole trimmed text must be consumed. Infinities, NaN and values beyond float range fail.
    double d = strtod(number.c_str(), &stop);
    if (stop != number.c_str() + number.size() || !std::isfinite(d) || std::fabs(d) > FLT_MAX) return false;
    *value = static_cast<float>(d);
    return true;
}

bool AddReplyCount(int32_t* total, int32_t count) {
    // Negative inputs and sums above INT32_MAX fail and leave the total unchanged.
    if (count < 0 || *total < 0 || count > INT32_MAX - *total) return false;
    *total += count;
    return true;
}
