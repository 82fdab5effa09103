// The framework: one include for the system's code.
#pragma once
#include <winsock2.h>   // before windows.h, for the sockets of fwsocket.h
#include <windows.h>
#include "fwstring.h"
#include "fwobject.h"
#include "fwexcept.h"
#include "fwcoll.h"
#include "fwfile.h"
#include "fwmodule.h"
#include "fwwnd.h"
#include "fwapp.h"
#include "fwdlg.h"
#include "fwsheet.h"
#include "fwctrl.h"
#include "fwframe.h"
#include "fwdoc.h"
#include "fwgdi.h"
#include "fwole.h"
