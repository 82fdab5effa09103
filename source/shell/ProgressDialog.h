// CProgressDialog: a modeless window with a progress bar, a status line and a Cancel button for
// work that runs on the user-interface thread in steps. Its owner stays disabled while it is
// shown; each advance of the bar and each look at Cancel lets the thread's messages through.
#pragma once
#include "framework.h"
#include "fwsync.h"
#include <memory>

class CProgressDialog : public CDialog {
public:
    // The caption is string nCaptionID, the program's name when 0.
    explicit CProgressDialog(UINT nCaptionID = 0);
    ~CProgressDialog() override;

    // Disables the owner (the top-level window of pParent, else the main window) and creates the
    // window; 1 or 0.
    BOOL Create(CWnd* pParent = nullptr);
    void SetStatus(const char* lpszMessage);
    void SetRange(int nLower, int nUpper);
    int SetStep(int nStep);
    // Lets waiting messages through, then moves the bar; the bar's previous position.
    int SetPos(int nPos);
    int OffsetPos(int nPos);
    int StepIt();
    // Lets waiting messages through; whether Cancel was pressed since the last look.
    BOOL CheckCancelButton();
    // Set by Cancel until the next look (CheckCancelButton): work that waits on it (a request's
    // reply) gives up at once. Owned by the dialog.
    HANDLE GetCancelEvent() const { return m_cancelled; }
    // Enables the owner again, then destroys the window.
    BOOL DestroyWindow() override;

    BOOL OnInitDialog() override;
    void OnCancel() override;
    void OnOK() override;

    CProgressCtrl m_Progress;
    UINT m_nCaptionID;
    int m_nLower = 0;
    int m_nUpper = 100;
    int m_nStep = 10;
    int m_bCancel = 0;
    int m_bParentDisabled = 0;

private:
    void ReEnableParent();
    void PumpMessages();
    HWND m_hWndDisabled = nullptr;   // the owner this dialog disabled
    CEvent m_cancelled{FALSE, TRUE};   // manual reset: set with the cancel flag
    std::unique_ptr<fw::ModalScope> m_pModal;   // from Create to the owner's enabling
};
