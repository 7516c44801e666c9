// The demo as a .COM: the whole run, ended by HaltProgram.
#include "app/morventil.h"
#include "platform/dos/com.h"

void ComMain() { RunMorventil(); }
