// The desktop's display check: SDL's video started on the first driver that
// shows a display a person can see. Implemented by platform/unix/probe.cpp
// and platform/win/probe.cpp.
#pragma once

namespace Host {

struct DisplayFound {
    bool Present = false;
    bool X11 = false;            // the display is an X server
    bool WindowManager = false;  // a window manager places full-screen windows
    unsigned long Root = 0;      // X: the screen's root window
    bool WindowMissing = false;  // the X server answers, but the window given is not there
};

// Tries the drivers SDL_VIDEODRIVER names, where it is set, else those of a
// real display (x11; wayland where a session has its runtime directory;
// KMSDRM); for a window given by its X id (Host::Bound), x11 alone. Drivers
// that draw nowhere a person can see (offscreen, dummy) count as none, and
// so does an X server that does not answer within about 2 seconds, or where
// the window given is not there (WindowMissing), or whose pixels the
// presenter cannot draw (fixed colours of 8 bits or fewer), or that goes away
// while it is asked (nothing of Xlib's is printed). On a screen of a
// colormap's 8 bits, the windows SDL makes have that visual. SIGINT and SIGTERM stay the run's.
// Called once; without a display SDL is shut down again.
DisplayFound StartVideo();

}  // namespace Host
