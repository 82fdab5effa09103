// Message boxes of the requests: a string-table entry, formatted with the arguments, shown with
// its number (so unattended runs report it as "message ID: TEXT").
#pragma once
#include "framework.h"

int ShowRequestMessage(UINT nID, UINT nType, ...);
