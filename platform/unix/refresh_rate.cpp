#include "platform/desktop/refresh_rate.h"

#include <SDL.h>
#include <X11/Xlib-xcb.h>
#include <X11/Xlib.h>
#include <X11/extensions/Xrandr.h>
#include <stdlib.h>
#include <xcb/present.h>

#include <cmath>

#include "platform/unix/x11_image.h"

namespace Host {

namespace {

// Intervals outside these bounds are no display's refresh (under Xvfb the
// vertical blank counter is a timer; a server may count once a second for a
// window it does not show).
constexpr uint64_t ShortestNs = 1000000000ull / 500, LongestNs = 1000000000ull / 20;

bool Plausible(double ns) { return ns >= ShortestNs && ns <= LongestNs; }

// RandR's mode of the monitor the window's centre is on: dot clock over the
// whole frame, halved for a doubled scan, doubled for an interlaced one.
uint64_t RandrInterval(Display* x, ::Window window) {
    int event = 0, error = 0;
    if (!XRRQueryExtension(x, &event, &error)) return 0;
    XWindowAttributes a;
    ::Window child = 0;
    int cx = 0, cy = 0;
    if (!XGetWindowAttributes(x, window, &a) ||
        !XTranslateCoordinates(x, window, a.root, a.width / 2, a.height / 2, &cx, &cy, &child))
        return 0;
    XRRScreenResources* screens = XRRGetScreenResourcesCurrent(x, a.root);
    if (screens == nullptr) return 0;
    uint64_t interval = 0;
    for (int c = 0; c < screens->ncrtc && interval == 0; ++c) {
        XRRCrtcInfo* crtc = XRRGetCrtcInfo(x, screens, screens->crtcs[c]);
        if (crtc == nullptr) continue;
        const bool here = crtc->mode != None && cx >= crtc->x && cx < crtc->x + static_cast<int>(crtc->width) &&
                          cy >= crtc->y && cy < crtc->y + static_cast<int>(crtc->height);
        for (int m = 0; here && m < screens->nmode; ++m) {
            const XRRModeInfo& mode = screens->modes[m];
            if (mode.id != crtc->mode || mode.dotClock == 0 || mode.hTotal == 0 || mode.vTotal == 0) continue;
            double hz = double(mode.dotClock) / (double(mode.hTotal) * mode.vTotal);
            if (mode.modeFlags & RR_DoubleScan) hz /= 2;
            if (mode.modeFlags & RR_Interlace) hz *= 2;
            if (hz > 0 && Plausible(1e9 / hz)) interval = static_cast<uint64_t>(std::llround(1e9 / hz));
        }
        XRRFreeCrtcInfo(crtc);
    }
    XRRFreeScreenResources(screens);
    return interval;
}

}  // namespace

// The Present extension's completion events for "notify at the next vertical
// blank", one after another, on a queue of their own so that SDL never sees
// them: the count of blanks and the time of each.
struct RefreshRate::Measurement {
    static constexpr int Blanks = 6;
    xcb_connection_t* Connection = nullptr;
    xcb_window_t Window = 0;
    uint32_t Events = 0;
    xcb_special_event_t* Queue = nullptr;
    int Answers = 0, Seen = 0;
    uint64_t FirstCount = 0, FirstUs = 0, LastCount = 0, LastUs = 0;

    void Ask() {
        xcb_present_notify_msc(Connection, Window, 0, 0, 1, 0);
        xcb_flush(Connection);
    }
};

uint64_t RefreshRate::Reported(SDL_Window* window) {
    Stop();
    SDL_DisplayMode mode;
    uint64_t interval = 0;
    if (SDL_GetCurrentDisplayMode(SDL_GetWindowDisplayIndex(window), &mode) == 0 && mode.refresh_rate > 0)
        interval = 1000000000ull / static_cast<uint64_t>(mode.refresh_rate);
    Display* x = nullptr;
    ::Window id = 0;
    if (!X11::WindowOf(window, &x, &id)) return interval;
    const uint64_t exact = RandrInterval(x, id);
    if (exact != 0) return exact;
    if (interval != 0) return interval;
    // None reported: measured, where the server counts vertical blanks.
    xcb_connection_t* c = XGetXCBConnection(x);
    const xcb_query_extension_reply_t* present = xcb_get_extension_data(c, &xcb_present_id);
    if (present == nullptr || !present->present) return 0;
    Measuring = new Measurement;
    Measuring->Connection = c;
    Measuring->Window = static_cast<xcb_window_t>(id);
    Measuring->Events = xcb_generate_id(c);
    Measuring->Queue = xcb_register_for_special_xge(c, &xcb_present_id, Measuring->Events, nullptr);
    xcb_present_select_input(c, Measuring->Events, Measuring->Window, XCB_PRESENT_EVENT_MASK_COMPLETE_NOTIFY);
    Measuring->Ask();
    return 0;
}

uint64_t RefreshRate::Measured() {
    if (Measuring == nullptr) return 0;
    Measurement& m = *Measuring;
    while (xcb_generic_event_t* event = xcb_poll_for_special_event(m.Connection, m.Queue)) {
        const auto* done = reinterpret_cast<const xcb_present_complete_notify_event_t*>(event);
        // The first answer may come at once, at no blank: the count starts
        // with the second.
        if (done->event_type == XCB_PRESENT_EVENT_COMPLETE_NOTIFY &&
            done->kind == XCB_PRESENT_COMPLETE_KIND_NOTIFY_MSC && m.Answers++ > 0) {
            if (m.Seen++ == 0) {
                m.FirstCount = done->msc;
                m.FirstUs = done->ust;
            }
            m.LastCount = done->msc;
            m.LastUs = done->ust;
        }
        free(event);
        if (m.Seen < Measurement::Blanks) {
            m.Ask();
            continue;
        }
        const double ns = m.LastCount > m.FirstCount
                              ? 1000.0 * double(m.LastUs - m.FirstUs) / double(m.LastCount - m.FirstCount)
                              : 0;
        Stop();
        return Plausible(ns) ? static_cast<uint64_t>(std::llround(ns)) : 0;
    }
    return 0;
}

void RefreshRate::Stop() {
    if (Measuring == nullptr) return;
    // Selecting nothing ends the server's side; the queue goes with it.
    xcb_present_select_input(Measuring->Connection, Measuring->Events, Measuring->Window, 0);
    xcb_unregister_for_special_event(Measuring->Connection, Measuring->Queue);
    xcb_flush(Measuring->Connection);
    delete Measuring;
    Measuring = nullptr;
}

}  // namespace Host
