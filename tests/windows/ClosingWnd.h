// A test window that closes the framework's way: kept while the thread waits, else destroyed,
// its name then noted in the list of closed windows. It defines the window's message map: one
// source file of a test program includes it.
#pragma once
#include "framework.h"
#include <string>
#include <vector>

class ClosingWnd : public CWnd {
public:
    explicit ClosingWnd(std::vector<std::string>& closed, const char* name) : m_closed(closed), m_name(name) {}
    void OnClose() {
        if (fw::CloseWhenNotModal(m_hWnd)) return;
        m_closed.push_back(m_name);
        DestroyWindow();
    }
    std::vector<std::string>& m_closed;
    std::string m_name;
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(ClosingWnd, CWnd)
    ON_WM_CLOSE()
END_MESSAGE_MAP()
