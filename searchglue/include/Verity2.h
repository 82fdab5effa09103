// Verity2: the search wrapper over the 2.x kit (vdk2glue.dll).
#pragma once
#include "VerityTypes.h"

#ifdef VDK2GLUE_BUILD
#define VDK2GLUE_API __declspec(dllexport)
#else
#define VDK2GLUE_API __declspec(dllimport)
#endif

#define VERITY_CLASS Verity2
#define VERITY_API VDK2GLUE_API
#include "VerityClass.inl"
#undef VERITY_CLASS
#undef VERITY_API
