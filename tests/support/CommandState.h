// Test support: what a command target's update handlers make of a command's menu item.
#pragma once
#include "fwwnd.h"

namespace testcmd {

// 1 when the target enables the command's item, 0 when it disables it (or nobody handles the
// command), -1 when it leaves the item alone.
inline int Enabled(CCmdTarget* target, UINT id) {
    struct ProbeUI : CCmdUI {
        int enabled = -1;
        void Enable(BOOL bOn) override {
            enabled = bOn;
            m_bEnableChanged = TRUE;
        }
    } ui;
    ui.m_nID = id;
    ui.DoUpdate(target, TRUE);
    return ui.enabled;
}

}  // namespace testcmd
