// The numbers of the programs' resources, shared by their scripts (*.rc.in)
// and the code that loads them.
#pragma once

// The program's icon group (program.rc.in), the first and only one, which
// Explorer shows for the program.
#define MORVENTIL_ICON 1

// The screensaver's settings dialog (saver.rc.in, settings_dialog.cpp).
#define MORVENTIL_SETTINGS_DIALOG 100
#define MORVENTIL_SETTINGS_GENTLE 101
#define MORVENTIL_SETTINGS_WARNING 102

// The program's dialog for a long text, the help (text.rc, messages.cpp).
#define MORVENTIL_TEXT_DIALOG 200
#define MORVENTIL_TEXT 201
