#include "Mailer.h"

CMailer* CreateMailer() { return nullptr; }
