/*
 * Runs a modeless progress window that disables its owner while work proceeds on the same thread.
 * Create disables the owner and makes the window; DestroyWindow, called also by the destructor,
 * enables the owner again. The bar's range and step are kept in members, so SetRange and SetStep
 * work before the window exists and OnInitDialog applies them. Each update and each look at Cancel
 * first lets waiting messages through, so Cancel is seen only when the work calls one of them.
 */
#include "ProgressDialog.h"
#include "resource.h"

CProgressDialog::CProgressDialog(UINT nCaptionID) : m_nCaptionID(nCaptionID ? nCaptionID : IDS_PROGRAM_NAME) {}

CProgressDialog::~CProgressDialog() {
    if (m_hWnd) DestroyWindow();
}

BOOL CProgressDialog::Create(CWnd* pParent) {
    // Set first because the owner is found from the parent.
    m_pParentWnd = pParent;
    m_pModal = std::make_unique<fw::ModalScope>();
    HWND hOwner = GetSafeOwner();
    if (hOwner && ::IsWindowEnabled(hOwner)) {
        ::EnableWindow(hOwner, FALSE);
        m_hWndDisabled = hOwner;
        m_bParentDisabled = 1;
    }
    // Without a parent the dialog belongs to the owner it disabled, so it stays in front of it.
    BOOL created = CDialog::Create(IDD_PROGRESS, pParent ? pParent : CWnd::FromHandle(hOwner));
    // Restored to what the caller passed, since the window given to CDialog::Create may be the
    // owner instead.
    m_pParentWnd = pParent;
    if (!created) {
        // On failure the owner is enabled again and the modal scope is dropped.
        ReEnableParent();
        return FALSE;
    }
    return TRUE;
}

BOOL CProgressDialog::OnInitDialog() {
    CDialog::OnInitDialog();
    m_Progress.SubclassDlgItem(IDC_PROGRESS_BAR, this);
    // The bounds reach the control as short values, so only -32768 to 32767 hold.
    m_Progress.SetRange(static_cast<short>(m_nLower), static_cast<short>(m_nUpper));
    m_Progress.SetStep(m_nStep);
    m_Progress.SetPos(m_nLower);
    CString caption;
    caption.LoadString(m_nCaptionID);
    SetWindowText(caption);
    return TRUE;
}

void CProgressDialog::ReEnableParent() {
    // Only a window this dialog disabled is enabled, and the fields are cleared, so a second call
    // leaves the owner alone.
    if (m_bParentDisabled && m_hWndDisabled) ::EnableWindow(m_hWndDisabled, TRUE);
    m_bParentDisabled = 0;
    m_hWndDisabled = nullptr;
    m_pModal.reset();
}

BOOL CProgressDialog::DestroyWindow() {
    ReEnableParent();
    return CDialog::DestroyWindow();
}

// Cancel does not close the window; the work must notice the flag or the event and end the dialog
// itself.
void CProgressDialog::OnCancel() {
    m_bCancel = 1;
    m_cancelled.SetEvent();
}

// Left empty so Enter does not close the window.
void CProgressDialog::OnOK() {}

void CProgressDialog::SetStatus(const char* lpszMessage) { SetDlgItemText(IDC_PROGRESS_STATUS, lpszMessage); }

void CProgressDialog::SetRange(int nLower, int nUpper) {
    m_nLower = nLower;
    m_nUpper = nUpper;
    if (m_Progress.m_hWnd) m_Progress.SetRange(static_cast<short>(nLower), static_cast<short>(nUpper));
}

int CProgressDialog::SetStep(int nStep) {
    m_nStep = nStep;
    // Before the control exists each of these returns 0.
    return m_Progress.m_hWnd ? m_Progress.SetStep(nStep) : 0;
}

int CProgressDialog::SetPos(int nPos) {
    PumpMessages();
    return m_Progress.m_hWnd ? m_Progress.SetPos(nPos) : 0;
}

int CProgressDialog::OffsetPos(int nPos) {
    PumpMessages();
    return m_Progress.m_hWnd ? m_Progress.OffsetPos(nPos) : 0;
}

int CProgressDialog::StepIt() {
    PumpMessages();
    return m_Progress.m_hWnd ? m_Progress.StepIt() : 0;
}

BOOL CProgressDialog::CheckCancelButton() {
    PumpMessages();
    BOOL bResult = m_bCancel;
    // The flag and the event are cleared, so each press is reported once.
    m_bCancel = 0;
    m_cancelled.ResetEvent();
    return bResult;
}

void CProgressDialog::PumpMessages() {
    // Only what is waiting now: the work goes on as soon as the queue is empty.
    MSG msg;
    while (::PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
        if (msg.message == WM_QUIT) {
            // Leave the quit for the loop that owns it.
            ::PostQuitMessage(static_cast<int>(msg.wParam));
            return;
        }
        // Keyboard input for the dialog and its controls is handled as dialog navigation;
        // everything else is dispatched.
        if (m_hWnd && msg.hwnd && (msg.hwnd == m_hWnd || ::IsChild(m_hWnd, msg.hwnd)) && ::IsDialogMessageA(m_hWnd, &msg))
            continue;
        fw::PumpingWait::Dispatch(msg);
    }
}
