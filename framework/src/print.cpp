// Printing a view: the print dialog, then the job's pages one after another while the "Printing"
// box shows the page under way and the thread's messages are handled between pages, so that the
// program answers and Cancel can end the job.
#include "fwdoc.h"
#include "fwdlg.h"
#include "fwapp.h"
#include "threadstate.h"
#include <string>
#include <vector>

namespace {

// The "Printing" box as an in-memory dialog template (the framework has no resources of its own):
// the document's name, the page under way and a Cancel button, in dialog units.
class PrintingTemplate {
public:
    PrintingTemplate() {
        const DWORD style = DS_MODALFRAME | DS_SETFONT | DS_CENTER | WS_POPUP | WS_CAPTION | WS_SYSMENU;
        dwords(style, 0);
        m_words.push_back(3);   // controls
        for (short v : {0, 0, 180, 66}) m_words.push_back(static_cast<WORD>(v));
        m_words.push_back(0);   // no menu
        m_words.push_back(0);   // the standard dialog class
        text("Printing");
        m_words.push_back(8);
        text("MS Shell Dlg");
        item(0x0082, AFX_IDC_PRINT_DOCNAME, SS_CENTER | SS_NOPREFIX, 8, 8, 164, 10);
        item(0x0082, AFX_IDC_PRINT_PAGENUM, SS_CENTER | SS_NOPREFIX, 8, 22, 164, 10);
        item(0x0080, IDCANCEL, BS_DEFPUSHBUTTON | WS_TABSTOP, 65, 44, 50, 14);
    }
    LPCDLGTEMPLATEA get() const { return reinterpret_cast<LPCDLGTEMPLATEA>(m_words.data()); }

private:
    void dwords(DWORD a, DWORD b) {
        for (DWORD d : {a, b}) {
            m_words.push_back(LOWORD(d));
            m_words.push_back(HIWORD(d));
        }
    }
    void text(const char* s) {
        for (; *s; ++s) m_words.push_back(static_cast<WORD>(static_cast<unsigned char>(*s)));
        m_words.push_back(0);
    }
    // A control of a predefined class (0x0080 button, 0x0082 static), aligned on a DWORD.
    void item(WORD cls, WORD id, DWORD style, short x, short y, short cx, short cy) {
        if (m_words.size() % 2) m_words.push_back(0);
        dwords(style | WS_CHILD | WS_VISIBLE, 0);
        for (short v : {x, y, cx, cy}) m_words.push_back(static_cast<WORD>(v));
        m_words.push_back(id);
        m_words.push_back(0xFFFF);
        m_words.push_back(cls);
        text(id == IDCANCEL ? "Cancel" : "");
        m_words.push_back(0);   // no creation data
    }
    std::vector<WORD> m_words;
};

// The modeless "Printing" box. Cancel, Escape or a close of the box only marks the job cancelled:
// the job ends after the page under way and takes the box down itself.
class CPrintingDialog : public CDialog {
public:
    explicit CPrintingDialog(bool& bCancelled) : m_bCancelled(bCancelled) {}

    BOOL Create(HWND hOwner, const char* lpszDocName) {
        CWnd owner(hOwner);
        BOOL created = CreateDlgIndirect(m_template.get(), hOwner ? &owner : nullptr, AfxGetInstanceHandle());
        owner.m_hWnd = nullptr;
        if (!created) return FALSE;
        ::SetDlgItemTextA(m_hWnd, AFX_IDC_PRINT_DOCNAME, lpszDocName);
        ShowWindow(SW_SHOW);
        return TRUE;
    }
    void ShowPage(UINT nPage) {
        if (!m_hWnd) return;
        std::string text = "Page " + std::to_string(nPage);
        ::SetDlgItemTextA(m_hWnd, AFX_IDC_PRINT_PAGENUM, text.c_str());
        ::UpdateWindow(m_hWnd);
    }
    void OnCancel() override {
        m_bCancelled = true;
        ::EnableWindow(::GetDlgItem(m_hWnd, IDCANCEL), FALSE);
    }
    // The job is handed to the printer and can no longer be cancelled: the box stops offering it.
    void EndCancel() {
        if (m_hWnd) ::EnableWindow(::GetDlgItem(m_hWnd, IDCANCEL), FALSE);
    }

private:
    PrintingTemplate m_template;
    bool& m_bCancelled;
};

// The printer's device context that the print dialog gave, deleted with the job.
class PrinterDC {
public:
    explicit PrinterDC(HDC hDC) : m_hDC(hDC) {}
    ~PrinterDC() {
        if (m_hDC) ::DeleteDC(m_hDC);
    }
    PrinterDC(const PrinterDC&) = delete;
    PrinterDC& operator=(const PrinterDC&) = delete;
    operator HDC() const { return m_hDC; }
private:
    HDC m_hDC;
};

} // namespace

namespace fw {
// One print job of a view, for the length of its pages: the "Printing" box, the view's top-level
// window disabled, and the wait that handles the thread's messages between pages. The view and
// its windows stay: a close that comes meanwhile is kept until the job has ended (and gives the
// job up when it is the program's or the view's own).
class PrintJob {
public:
    PrintJob(CView& view, CPrintInfo& info) : m_view(view), m_info(info), m_owner(view.m_hWnd), m_printing(m_bCancelled) {}

    void Run() {
        ThreadState& st = ThreadState::get();
        if (m_wait.IsGivenUp()) return;
        HDC hDC = m_info.m_hDC;
        CWnd* pTop = m_view.GetTopLevelParent();
        HWND hTop = pTop ? pTop->m_hWnd : nullptr;
        CString title = m_view.GetDocument() ? m_view.GetDocument()->GetTitle() : CString();
        bool bEnableTop = hTop && ::IsWindowEnabled(hTop);
        if (bEnableTop) ::EnableWindow(hTop, FALSE);
        m_printing.Create(hTop, title);
        st.m_pPrintJob = this;
        ::SetAbortProc(hDC, AbortProc);

        DOCINFOA doc{};
        doc.cbSize = sizeof doc;
        doc.lpszDocName = title;
        if (::StartDocA(hDC, &doc) > 0) {
            m_view.OnBeginPrinting(hDC, &m_info);
            bool bFinished = false;
            for (m_info.m_nCurPage = 1;; ++m_info.m_nCurPage) {
                m_view.OnPrepareDC(hDC, &m_info);
                if (!m_info.m_bContinuePrinting) {
                    bFinished = true;
                    break;
                }
                m_printing.ShowPage(m_info.m_nCurPage);
                if (!Continue() || ::StartPage(hDC) <= 0) break;
                m_info.m_rectDraw = RECT{0, 0, ::GetDeviceCaps(hDC, HORZRES), ::GetDeviceCaps(hDC, VERTRES)};
                m_view.OnPrint(hDC, &m_info);
                if (::EndPage(hDC) <= 0 || !Continue()) break;
            }
            m_view.OnEndPrinting(hDC, &m_info);
            if (bFinished) {
                // Cancel is offered no longer; one that came before is still honoured (the
                // messages that came are handled after the button is disabled).
                m_printing.EndCancel();
                bFinished = Continue();
            }
            // A job cut short is thrown away, not handed to the printer in part.
            if (bFinished) ::EndDoc(hDC);
            else ::AbortDoc(hDC);
        }

        st.m_pPrintJob = nullptr;
        // The window comes back before the box goes, so that it is the one activated.
        if (bEnableTop) ::EnableWindow(hTop, TRUE);
        m_printing.DestroyWindow();
    }

private:
    // Handles the messages that have come; false once the job is cancelled or given up.
    bool Continue() {
        MSG msg;
        while (m_wait.Next(msg, 0, nullptr, 0)) PumpingWait::Dispatch(msg);
        return !m_bCancelled && !m_wait.IsGivenUp();
    }
    // What the system calls while it spools: the same as between pages.
    static BOOL CALLBACK AbortProc(HDC, int) {
        PrintJob* pJob = ThreadState::get().m_pPrintJob;
        return !pJob || pJob->Continue();
    }

    CView& m_view;
    CPrintInfo& m_info;
    bool m_bCancelled = false;
    WaitOwner m_owner;
    PumpingWait m_wait;
    CPrintingDialog m_printing;
};
} // namespace fw

BOOL CView::DoPreparePrinting(CPrintInfo* pInfo) {
    PRINTDLGA pd{};
    pd.lStructSize = sizeof pd;
    pd.hwndOwner = GetTopLevelParent() ? GetTopLevelParent()->GetSafeHwnd() : nullptr;
    pd.Flags = PD_RETURNDC | PD_NOSELECTION | PD_NOPAGENUMS;
    CWinApp* pApp = AfxGetApp();
    fw::ModalScope modal;
    BOOL ok = pApp ? pApp->DoPrintDialog(&pd) : ::PrintDlgA(&pd);
    if (!ok || !pd.hDC) return FALSE;
    pInfo->m_hDC = pd.hDC;
    return TRUE;
}

void CView::OnFilePrint() {
    // The view's printing keeps the state of the job under way: no second job starts meanwhile,
    // and none once the program is closing.
    if (fw::ThreadState::get().m_pPrintJob || fw::IsProgramClosing()) return;
    CPrintInfo info;
    if (!OnPreparePrinting(&info) || !info.m_hDC) return;
    PrinterDC dc(info.m_hDC);
    fw::PrintJob job(*this, info);
    job.Run();
}
