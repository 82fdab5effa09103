// What a window shows, read back as pixels: its client area copied from a device context, and a
// line of text drawn by the test in the window font (black on the window colour) to look for in
// it. Text drawn by two processes of one Wine session in one font has the same pixels.
#pragma once
#include <windows.h>
#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

namespace drawntext {

struct Picture {
    int width = 0, height = 0;
    std::vector<uint32_t> pixels;   // top row first
};

// Runs draw on a memory device context of width x height (in the GUI font) and keeps its pixels.
template <typename Draw> Picture Drawn(int width, int height, Draw draw) {
    Picture p;
    if (width <= 0 || height <= 0) return p;
    BITMAPINFO bi{};
    bi.bmiHeader.biSize = sizeof bi.bmiHeader;
    bi.bmiHeader.biWidth = width;
    bi.bmiHeader.biHeight = -height;
    bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biBitCount = 32;
    bi.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    HDC dc = CreateCompatibleDC(nullptr);
    HBITMAP bitmap = dc ? CreateDIBSection(dc, &bi, DIB_RGB_COLORS, &bits, nullptr, 0) : nullptr;
    if (bitmap) {
        HGDIOBJ oldBitmap = SelectObject(dc, bitmap);
        HGDIOBJ oldFont = SelectObject(dc, GetStockObject(DEFAULT_GUI_FONT));
        draw(dc);
        GdiFlush();
        p.width = width;
        p.height = height;
        p.pixels.assign(static_cast<const uint32_t*>(bits), static_cast<const uint32_t*>(bits) + size_t(width) * height);
        for (uint32_t& pixel : p.pixels) pixel &= 0xffffff;   // the colour, whatever a copy leaves in the fourth byte
        SelectObject(dc, oldFont);
        SelectObject(dc, oldBitmap);
        DeleteObject(bitmap);
    }
    if (dc) DeleteDC(dc);
    return p;
}

// The client area of a window as its own device context holds it (whatever covers it on the
// screen), or as the screen shows it (what a user sees, for a window of another process).
inline Picture OfWindow(HWND window, bool fromScreen = false) {
    RECT client{};
    GetClientRect(window, &client);
    POINT origin{0, 0};
    if (fromScreen) ClientToScreen(window, &origin);
    HWND source = fromScreen ? nullptr : window;
    HDC from = GetDC(source);
    Picture p = Drawn(client.right, client.bottom,
                      [&](HDC dc) { BitBlt(dc, 0, 0, client.right, client.bottom, from, origin.x, origin.y, SRCCOPY); });
    ReleaseDC(source, from);
    return p;
}

// The text in the GUI font, black on the window colour, in a box as high as the font's lines.
inline Picture Text(const std::string& text) {
    SIZE size{};
    TEXTMETRICA tm{};
    Drawn(1, 1, [&](HDC dc) {
        GetTextExtentPoint32A(dc, text.c_str(), int(text.size()), &size);
        GetTextMetricsA(dc, &tm);
    });
    return Drawn(size.cx, tm.tmHeight, [&](HDC dc) {
        RECT all{0, 0, size.cx, tm.tmHeight};
        FillRect(dc, &all, GetSysColorBrush(COLOR_WINDOW));
        SetBkMode(dc, TRANSPARENT);
        SetTextColor(dc, RGB(0, 0, 0));
        TextOutA(dc, 0, 0, text.c_str(), int(text.size()));
    });
}

// The top of the text's first whole showing in the picture, from its top; -1 when it shows
// nowhere whole.
inline int RowOf(const Picture& in, const Picture& text) {
    if (text.width == 0 || text.width > in.width || text.height > in.height) return -1;
    for (int y = 0; y + text.height <= in.height; ++y)
        for (int x = 0; x + text.width <= in.width; ++x) {
            bool same = true;
            for (int ty = 0; same && ty < text.height; ++ty)
                same = std::equal(text.pixels.begin() + size_t(ty) * text.width,
                                  text.pixels.begin() + size_t(ty + 1) * text.width,
                                  in.pixels.begin() + size_t(y + ty) * in.width + x);
            if (same) return y;
        }
    return -1;
}

inline int RowOf(const Picture& in, const std::string& text) { return RowOf(in, Text(text)); }

} // namespace drawntext
