// The demo as a .COM: the whole run, ended by HaltProgram.
#include "platform/dos/com.h"
#include "program/app/morventil.h"

void ComMain() { RunMorventil(); }
