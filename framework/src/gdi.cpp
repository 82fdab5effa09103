/*
 * Loads a bitmap resource into this object, first freeing any bitmap it already holds.
 */
#include "fwgdi.h"
#include "fwwnd.h"

BOOL CBitmap::LoadBitmap(UINT nIDResource) {
    DeleteObject();
    HINSTANCE hInst = AfxFindResourceHandle(MAKEINTRESOURCEA(nIDResource), (const char*)RT_BITMAP);
    m_hObject = ::LoadBitmapA(hInst, MAKEINTRESOURCEA(nIDResource));
    return m_hObject != nullptr;
}
