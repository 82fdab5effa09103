// Verity4: the search wrapper over the 3.x kit (vdk4glue.dll).
#pragma once
#include "VerityTypes.h"

#ifdef VDK4GLUE_BUILD
#define VDK4GLUE_API __declspec(dllexport)
#else
#define VDK4GLUE_API __declspec(dllimport)
#endif

#define VERITY_CLASS Verity4
#define VERITY_API VDK4GLUE_API
#include "VerityClass.inl"
#undef VERITY_CLASS
#undef VERITY_API
