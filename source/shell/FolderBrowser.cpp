/*
 * Shows the shell's folder browser, limited to file-system folders, and returns the chosen
 * folder's path. The shell allocator and its blocks are held in small owners, so every return path
 * frees the display buffer and the chosen item and releases the allocator.
 */
#include "FolderBrowser.h"
#include "resource.h"
#include <shlobj.h>

namespace {
// The shell's allocator, released with the object.
class ShellAllocator {
public:
    // A failed SHGetMalloc leaves no allocator, which BrowseForFolder tests through the conversion
    // operator.
    ShellAllocator() { if (FAILED(::SHGetMalloc(&m_p))) m_p = nullptr; }
    ~ShellAllocator() { if (m_p) m_p->Release(); }
    ShellAllocator(const ShellAllocator&) = delete;
    ShellAllocator& operator=(const ShellAllocator&) = delete;
    IMalloc* operator->() const { return m_p; }
    operator IMalloc*() const { return m_p; }
private:
    IMalloc* m_p = nullptr;
};

// A block of the shell's allocator, freed through it.
class ShellBlock {
public:
    ShellBlock(IMalloc* pMalloc, void* p) : m_pMalloc(pMalloc), m_p(p) {}
    ~ShellBlock() { if (m_p) m_pMalloc->Free(m_p); }
    ShellBlock(const ShellBlock&) = delete;
    ShellBlock& operator=(const ShellBlock&) = delete;
    void* get() const { return m_p; }
private:
    IMalloc* m_pMalloc;
    void* m_p;
};
} // namespace

bool BrowseForFolder(CWnd* pOwner, UINT nIDTitle, CString& rPath) {
    ShellAllocator malloc;
    if (!malloc) {
        AfxMessageBox(IDS_NO_SHELL_ALLOCATOR);
        return false;
    }
    // The display-name buffer is MAX_PATH bytes, the size SHGetPathFromIDListA writes into, and it
    // is reused to receive the path.
    ShellBlock buffer(malloc, malloc->Alloc(MAX_PATH));
    if (!buffer.get()) {
        AfxMessageBox(IDS_NO_VERSION_MEMORY);
        return false;
    }
    CString title;
    title.LoadString(nIDTitle);
    char* displayName = static_cast<char*>(buffer.get());
    BROWSEINFOA bi{};
    bi.hwndOwner = pOwner->GetSafeHwnd();
    bi.pszDisplayName = displayName;
    bi.lpszTitle = title;
    bi.ulFlags = BIF_RETURNONLYFSDIRS;
    LPITEMIDLIST chosen;
    {
        // The browser call is made inside a fw::ModalScope that lasts exactly as long as the call.
        fw::ModalScope modal;
        chosen = ::SHBrowseForFolderA(&bi);
    }
    // A cancelled browse returns a null item; ShellBlock then frees nothing, and false is
    // returned.
    ShellBlock item(malloc, chosen);
    if (!item.get()) return false;
    // A chosen item with no file-system path gives false and leaves rPath as it was.
    if (!::SHGetPathFromIDListA(static_cast<LPCITEMIDLIST>(item.get()), displayName)) return false;
    rPath = displayName;
    return true;
}
