// Types shared by the two wrapper classes (Verity4 over the 3.x kit, Verity2 over the 2.x kit).
#pragma once
#include "collrec.h"
#include <memory>

struct _VdkQParser;
class Formatter;

// Reply formats of a search request: "SFQL" and "HTML" write HTML rows, "PLAIN" plain text.
enum RFORMAT { RFORMAT_SFQL = 1, RFORMAT_HTML = 2, RFORMAT_PLAIN = 3 };

// One hit for the highlight XML.
struct xmlrec {
    int page;        // from 1
    int position;    // word position on the page
    xmlrec* next;
};
