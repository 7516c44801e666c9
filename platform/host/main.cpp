// The desktop program: the run, on the emulated VGA in a real window.
#include "app/morventil.h"

int main() { RunMorventil(); }
