// The desktop program: the run, on the emulated VGA in a real window.
//
// The program itself takes no arguments. The desktop build reads the options
// of command_line.h: --help and --version are shown (messages.h) and end with
// 0, and an unknown option gets one line that names it and 2, all before
// anything of the display is touched.
#include <SDL.h>
#include <stdio.h>

#include "platform/desktop/command_line.h"
#include "platform/desktop/descriptors.h"
#include "platform/desktop/help.h"
#include "platform/desktop/host.h"
#include "platform/desktop/messages.h"
#include "platform/desktop/start_screen.h"
#include "platform/emulated/shown.h"
#include "program/app/morventil.h"

namespace {

const char Version[] = "morventil " MORVENTIL_VERSION "\n" MORVENTIL_LICENCE "\n";

}  // namespace

int main(int argc, char** argv) {
    Host::OpenStandardDescriptors();
    const Host::CommandLine line = Host::ReadCommandLine(argc, argv);
    switch (line.What) {
        case Host::CommandLine::Action::Help: return Host::ShowText(Host::HelpText().c_str());
        case Host::CommandLine::Action::Version: return Host::ShowText(Version);
        case Host::CommandLine::Action::Fault: {
            char said[300];
            if (line.Meant != nullptr)
                snprintf(said, sizeof said,
                         "morventil: '%.200s' is no option; did you mean '%s'? (try 'morventil --help')", line.Unknown,
                         line.Meant);
            else
                snprintf(said, sizeof said, "morventil: unknown option '%.200s' (try 'morventil --help')",
                         line.Unknown);
            Host::ShowError(said);
            return 2;
        }
        case Host::CommandLine::Action::Run: break;
    }
    bool gentle = line.Gentle;
    // Started as a menu entry or the desktop's shell starts it, unless it
    // asked for the gentle view: the warning first, whatever else it was
    // given (a file dropped on the program is no choice of the full effect).
    if (line.StartScreen || (!line.Gentle && Host::StartedFromShell())) {
        const Host::StartChoice choice = Host::ShowStartScreen();
        if (choice == Host::StartChoice::Leave) return 0;
        // Without its warning the run does not start.
        if (choice == Host::StartChoice::Failed) {
            char why[400], said[450];
            Host::WhyNoWindow(why, sizeof why);
            snprintf(said, sizeof said, "morventil: cannot show the start screen: %s", why);
            Host::ShowError(said);
            return 1;
        }
        if (choice == Host::StartChoice::Gentle) gentle = true;
    }
    Emulated::Shown().Choose(gentle ? Emulated::View::Gentle : Emulated::View::Full);
    RunMorventil();
}
