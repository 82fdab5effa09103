// Elapsed time in microseconds, and the median and minimum of repeated measurements.
#pragma once
#include <windows.h>
#include <algorithm>
#include <vector>

// Measures time elapsed since construction with the performance counter, converted to
// microseconds; Median and Minimum reduce repeated measurements and return 0 for an empty set.
class Stopwatch {
public:
    Stopwatch() { QueryPerformanceCounter(&m_start); }
    double Microseconds() const
    {
        LARGE_INTEGER now, freq;
        QueryPerformanceCounter(&now);
        QueryPerformanceFrequency(&freq);
        return double(now.QuadPart - m_start.QuadPart) * 1e6 / double(freq.QuadPart);
    }

private:
    LARGE_INTEGER m_start;
};

inline double Median(std::vector<double> v)
{
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    // An odd count takes the middle value; an even count averages the two middle values, so
    // {1,3,5,7} gives (3+5)/2 = 4.
    return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

inline double Minimum(const std::vector<double>& v) { return v.empty() ? 0 : *std::min_element(v.begin(), v.end()); }
