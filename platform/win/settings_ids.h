// The settings dialog's resource numbers, shared by its template
// (saver.rc.in) and its code (settings_dialog.cpp).
#pragma once

#define MORVENTIL_SETTINGS_DIALOG 100
#define MORVENTIL_SETTINGS_GENTLE 101
#define MORVENTIL_SETTINGS_WARNING 102
