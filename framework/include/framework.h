// The framework: one include for the system's code.
#pragma once
#include <windows.h>
#include "fwstring.h"
#include "fwobject.h"
#include "fwexcept.h"
#include "fwcoll.h"
#include "fwfile.h"
#include "fwmodule.h"
#include "fwapp.h"
