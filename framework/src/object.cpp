/*
 * Keeps runtime class records: a name, size, schema, base link and optional factory. Each
 * AFX_CLASSINIT puts a record at the head of a module-wide list, which FromName searches by exact
 * name. An archive stores a class as its schema, then a length-prefixed name; Load reads these
 * back and resolves the name through the same list.
 */
#include "fwobject.h"
#include "fwfile.h"
#include <cstring>

CRuntimeClass CObject::classCObject = {"CObject", sizeof(CObject), 0xFFFF, nullptr, nullptr, nullptr};

CRuntimeClass* CObject::GetRuntimeClass() const { return &CObject::classCObject; }
void CObject::Serialize(CArchive&) {}

// This module's serialisable classes, as the archive finds them by name.
static CRuntimeClass* g_firstClass = nullptr;

AFX_CLASSINIT::AFX_CLASSINIT(CRuntimeClass* pNewClass) {
    pNewClass->m_pNextClass = g_firstClass;
    g_firstClass = pNewClass;
}

CObject* CRuntimeClass::CreateObject() const {
    return m_pfnCreateObject ? m_pfnCreateObject() : nullptr;
}

// Walks the base chain starting with the class itself, so a class counts as derived from itself.
bool CRuntimeClass::IsDerivedFrom(const CRuntimeClass* pBase) const {
    for (const CRuntimeClass* p = this; p; p = p->m_pBaseClass)
        if (p == pBase) return true;
    return false;
}

CRuntimeClass* CRuntimeClass::FromName(const char* lpszClassName) {
    for (CRuntimeClass* p = g_firstClass; p; p = p->m_pNextClass)
        if (strcmp(p->m_lpszClassName, lpszClassName) == 0) return p;
    return nullptr;
}

void CRuntimeClass::Store(CArchive& ar) const {
    WORD nLen = static_cast<WORD>(strlen(m_lpszClassName));
    ar << static_cast<WORD>(m_wSchema & ~VERSIONABLE_SCHEMA) << nLen;
    ar.Write(m_lpszClassName, nLen);
}

CRuntimeClass* CRuntimeClass::Load(CArchive& ar, UINT* pwSchemaNum) {
    WORD wSchema = 0, nLen = 0;
    ar >> wSchema >> nLen;
    *pwSchemaNum = wSchema;
    char szName[64];
    // A name of 64 characters or more, or a short read, gives null; the schema has already been
    // written out by then. An unregistered name also gives null, through FromName.
    if (nLen >= sizeof szName || ar.Read(szName, nLen) != nLen) return nullptr;
    szName[nLen] = '\0';
    return FromName(szName);
}
