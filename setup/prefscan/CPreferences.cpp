#include "CPreferences.h"

IMPLEMENT_SERIAL(CPreferences, CObject, VERSIONABLE_SCHEMA | 1)

namespace {
// Reads into a scratch value first: a field cut short by the end of the file stays as it was.
template <class T>
void readField(CArchive& ar, T& field) {
    T value{};
    ar >> value;
    field = value;
}
} // namespace

void CPreferences::Serialize(CArchive& ar) {
    if (ar.IsStoring()) return;
    readField(ar, m_DataSrc);
    readField(ar, m_ServerIP);
    readField(ar, m_ServerPort);
    readField(ar, m_Timeout);
    readField(ar, m_ServerDocTransferMode);
    readField(ar, m_ServerDocRootPath);
    readField(ar, m_RootPath);
    readField(ar, m_Language);
    readField(ar, m_MultiSearchWords);
    readField(ar, m_IsNear);
    readField(ar, m_WindowSize);
    readField(ar, m_Width);
    readField(ar, m_Height);
    readField(ar, m_OpenTo);
    readField(ar, m_Scale);
    readField(ar, m_ViewingMethod);
    readField(ar, m_HelperName);
    readField(ar, m_PluginLoc);
    readField(ar, m_UseThesaurus);
    readField(ar, m_UserName);
    readField(ar, m_AlternateAddress);
}
