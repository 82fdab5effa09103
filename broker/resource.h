// Resource numbers of TAESvr.
#pragma once
#define IDS_PROJNAME              100
// Each IDR number is the registration resource of one coclass in the object map.
#define IDR_ACROEXCHANGEDOC       102
#define IDR_TESSARINHILITE        103
#define IDR_TESSARINMAIL          104
#define IDR_TESSARINSEARCH        105
