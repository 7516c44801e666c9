// morventil_libretro: the program on the emulated PC behind the libretro
// API. A contentless core: the frontend starts it with no game, and it
// shows, frame by frame at the card's 70.086 frames a second:
//
// - first the start screen with the warning (start_screen.h), unless the
//   player chose a view in the core's option (options.h). A, B, Start,
//   Enter and Space (and G, as on the desktop) start the gentle view, the
//   keys and buttons a hand presses without reading; only F, which the
//   screen names for it, the full effect; Esc leaves without starting;
// - then the program's run (run.h), one frame of the beam for each frame
//   the frontend asks for, 320 pixels by the 400 lines the card scans (each
//   of the 200 rows on two), which the frontend shows at 4:3. Any key or
//   button ends it, as any key ends the program; Shift, Ctrl and Alt alone
//   do not;
// - and at the end of the run, its exit status in the frontend's log and a
//   request to the frontend to close the core, which returns to its menu.
//
// No sound. Every entry point is called on the frontend's thread, and none
// blocks or sleeps: the frontend paces the core.
#include <string.h>

#include "platform/emulated/emulated.h"
#include "platform/emulated/vga.h"
#include "platform/libretro/api/libretro.h"
#include "platform/libretro/frontend.h"
#include "platform/libretro/input.h"
#include "platform/libretro/options.h"
#include "platform/libretro/run.h"
#include "platform/libretro/start_screen.h"

namespace {

using namespace Libretro;

constexpr unsigned FrameWidth = Emulated::Vga::Width;     // 320
constexpr unsigned FrameHeight = Emulated::VisibleLines;  // 400
constexpr double FramesPerSecond = static_cast<double>(Emulated::DotsPerSecond) / Emulated::DotsPerFrame;
// The keystroke a button makes: Enter's.
constexpr uint16_t ButtonKeystroke = 0x1C0D;

enum class Stage { Unloaded, StartScreen, Running, Ended };
Stage Now = Stage::Unloaded;

// The frame shown last, shown again while nothing new comes.
const uint32_t* Shown = nullptr;
unsigned ShownWidth = 0, ShownHeight = 0;
uint32_t Black[FrameWidth * FrameHeight];

void Show(const uint32_t* frame, unsigned width, unsigned height) {
    if (width != ShownWidth || height != ShownHeight) {
        retro_game_geometry geometry{width, height, StartScreen::Width, FrameHeight, 4.0f / 3.0f};
        Frontend::Ask(RETRO_ENVIRONMENT_SET_GEOMETRY, &geometry);
    }
    Shown = frame;
    ShownWidth = width;
    ShownHeight = height;
    if (Frontend::ShowFrame != nullptr) Frontend::ShowFrame(frame, width, height, width * sizeof(uint32_t));
}

void ShowAgain() {
    if (Shown == nullptr) return Show(Black, FrameWidth, FrameHeight);
    // The frame shown last is still in its place: the picture the run left,
    // or the start screen.
    Show(Shown, ShownWidth, ShownHeight);
}

void Close() {
    Now = Stage::Ended;
    Frontend::Ask(RETRO_ENVIRONMENT_SHUTDOWN, nullptr);
}

void Begin(bool gentle) {
    Input::HoldBack();
    if (!Run::Begin(gentle)) {
        Frontend::Log(RETRO_LOG_ERROR, "no memory for the program's stack");
        return Close();
    }
    Frontend::Log(RETRO_LOG_INFO, gentle ? "the gentle view" : "the full effect");
    Now = Stage::Running;
}

void BeginChosen(Options::View view) {
    if (view == Options::View::Gentle) Begin(true);
    if (view == Options::View::Full) Begin(false);
}

// The start screen's choice, if the press makes one.
void Choose(const Input::Press& press) {
    if (!press.IsKey) {
        if (press.Code == RETRO_DEVICE_ID_JOYPAD_A || press.Code == RETRO_DEVICE_ID_JOYPAD_B ||
            press.Code == RETRO_DEVICE_ID_JOYPAD_START)
            Begin(true);
        return;
    }
    const bool chord = (press.Modifiers & (RETROKMOD_CTRL | RETROKMOD_ALT | RETROKMOD_META)) != 0;
    switch (press.Code) {
        case RETROK_RETURN:
        case RETROK_KP_ENTER:
        case RETROK_SPACE:
        case RETROK_g:
            if (!chord) Begin(true);
            return;
        case RETROK_f:
            if (!chord) Begin(false);
            return;
        case RETROK_ESCAPE:
            Frontend::Log(RETRO_LOG_INFO, "left on the start screen: nothing was shown");
            return Close();
        default: return;
    }
}

// The presses, to the program: keystrokes in the keyboard buffer, Ctrl+Break
// to the BIOS's break handler.
void Press(const Input::Press& press) {
    uint16_t word = 0;
    if (Input::IsCtrlBreak(press)) {
        Emulated::PressCtrlBreak();
    } else if (!press.IsKey) {
        Emulated::PushKeystroke(ButtonKeystroke);
    } else if (Input::Keystroke(press, word)) {
        Emulated::PushKeystroke(word);
    }
}

void RunFrame() {
    const Run::Slice slice = Run::Next();
    if (slice.Frame != nullptr) {
        Show(slice.Frame, FrameWidth, FrameHeight);
    } else {
        ShowAgain();
    }
    if (!slice.Ended) return;
    if (slice.Status == 0) Frontend::Log(RETRO_LOG_INFO, "a key ended the run (exit status 0)");
    else Frontend::Log(RETRO_LOG_WARN, "the run ended with exit status %u", static_cast<unsigned>(slice.Status));
    Close();
}

}  // namespace

extern "C" {

RETRO_API unsigned retro_api_version() { return RETRO_API_VERSION; }

RETRO_API void retro_set_environment(retro_environment_t environment) {
    Frontend::Environment = environment;
    bool noGame = true;
    Frontend::Ask(RETRO_ENVIRONMENT_SET_SUPPORT_NO_GAME, &noGame);
    Options::Declare();
}

RETRO_API void retro_set_video_refresh(retro_video_refresh_t refresh) { Frontend::ShowFrame = refresh; }
RETRO_API void retro_set_audio_sample(retro_audio_sample_t) {}
RETRO_API void retro_set_audio_sample_batch(retro_audio_sample_batch_t) {}
RETRO_API void retro_set_input_poll(retro_input_poll_t poll) { Frontend::PollInput = poll; }
RETRO_API void retro_set_input_state(retro_input_state_t state) { Frontend::InputState = state; }

RETRO_API void retro_init() { Frontend::TakeLog(); }

RETRO_API void retro_deinit() {
    Run::Abandon();
    Now = Stage::Unloaded;
}

RETRO_API void retro_get_system_info(retro_system_info* info) {
    memset(info, 0, sizeof *info);
    info->library_name = "Morventil";
    info->library_version = MORVENTIL_VERSION;
    info->valid_extensions = "";
    info->need_fullpath = false;
    info->block_extract = false;
}

RETRO_API void retro_get_system_av_info(retro_system_av_info* info) {
    memset(info, 0, sizeof *info);
    const bool onStartScreen = Now == Stage::StartScreen;
    info->geometry.base_width = onStartScreen ? StartScreen::Width : FrameWidth;
    info->geometry.base_height = FrameHeight;
    info->geometry.max_width = StartScreen::Width;
    info->geometry.max_height = FrameHeight;
    info->geometry.aspect_ratio = 4.0f / 3.0f;
    info->timing.fps = FramesPerSecond;
    // No sound is ever sent; frontends expect a rate all the same.
    info->timing.sample_rate = 48000;
}

RETRO_API void retro_set_controller_port_device(unsigned, unsigned) {}

RETRO_API bool retro_load_game(const retro_game_info*) {
    retro_pixel_format format = RETRO_PIXEL_FORMAT_XRGB8888;
    if (!Frontend::Ask(RETRO_ENVIRONMENT_SET_PIXEL_FORMAT, &format)) {
        Frontend::Log(RETRO_LOG_ERROR, "the frontend cannot show 32-bit pixels (XRGB8888)");
        return false;
    }
    static const retro_keyboard_callback keyboard = {Input::OnKey};
    Frontend::Ask(RETRO_ENVIRONMENT_SET_KEYBOARD_CALLBACK, const_cast<retro_keyboard_callback*>(&keyboard));
    static const retro_input_descriptor buttons[] = {
        {0, RETRO_DEVICE_JOYPAD, 0, RETRO_DEVICE_ID_JOYPAD_A, "Start the gentle view; end the run"},
        {0, RETRO_DEVICE_JOYPAD, 0, RETRO_DEVICE_ID_JOYPAD_B, "Start the gentle view; end the run"},
        {0, RETRO_DEVICE_JOYPAD, 0, RETRO_DEVICE_ID_JOYPAD_START, "Start the gentle view; end the run"},
        {0, 0, 0, 0, nullptr},
    };
    Frontend::Ask(RETRO_ENVIRONMENT_SET_INPUT_DESCRIPTORS, const_cast<retro_input_descriptor*>(buttons));
    Input::Reset();
    Shown = nullptr;
    ShownWidth = ShownHeight = 0;
    Now = Stage::StartScreen;
    BeginChosen(Options::Chosen());
    if (Now == Stage::StartScreen) {
        ShownWidth = StartScreen::Width;  // the size the frontend was told
        ShownHeight = FrameHeight;
    } else {
        ShownWidth = FrameWidth;
        ShownHeight = FrameHeight;
    }
    return Now != Stage::Ended;
}

RETRO_API bool retro_load_game_special(unsigned, const retro_game_info*, size_t) { return false; }

RETRO_API void retro_unload_game() {
    Run::Abandon();
    Now = Stage::Unloaded;
}

RETRO_API void retro_reset() {
    // The machine switched off and on: the start screen again, or the view
    // the option names.
    Run::Abandon();
    Input::HoldBack();
    Now = Stage::StartScreen;
    BeginChosen(Options::Chosen());
}

RETRO_API void retro_run() {
    Input::Press presses[Input::Most];
    const int count = Input::Gather(presses);
    if (Now == Stage::StartScreen) {
        if (Options::Changed()) BeginChosen(Options::Chosen());
        for (int i = 0; i < count && Now == Stage::StartScreen; ++i) Choose(presses[i]);
        if (Now == Stage::StartScreen) return Show(StartScreen::Picture(), StartScreen::Width, StartScreen::Height);
        if (Now == Stage::Running) return RunFrame();
        return ShowAgain();
    }
    if (Now == Stage::Running) {
        for (int i = 0; i < count; ++i) Press(presses[i]);
        return RunFrame();
    }
    ShowAgain();
}

RETRO_API unsigned retro_get_region() { return RETRO_REGION_NTSC; }

RETRO_API size_t retro_serialize_size() { return 0; }
RETRO_API bool retro_serialize(void*, size_t) { return false; }
RETRO_API bool retro_unserialize(const void*, size_t) { return false; }
RETRO_API void retro_cheat_reset() {}
RETRO_API void retro_cheat_set(unsigned, bool, const char*) {}
RETRO_API void* retro_get_memory_data(unsigned) { return nullptr; }
RETRO_API size_t retro_get_memory_size(unsigned) { return 0; }
}
