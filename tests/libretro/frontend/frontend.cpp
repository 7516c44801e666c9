// morventil-retro-frontend: a libretro frontend of the smallest kind, for
// the tests. It loads a core (library.h), starts it with no game, and calls
// retro_run a given number of times, as a frontend does once a frame,
// pressing keys and buttons at the runs it is told; it writes the frames the
// core hands it to a file and says what the core asked of it.
//
//   morventil-retro-frontend CORE [--runs N] [--view VALUE] [--options-version V]
//                            [--press RUN:key:NAME | RUN:pad:NAME]... [--frames FILE] [--describe]
//
// --view gives the core's option morventil_view that value (without it the
// frontend knows no value); --options-version is the core options version
// the frontend says it takes (2 by default; 0 refuses the question). A key
// goes down just before run RUN and up just before the next; a button is
// held for run RUN alone. Keys: enter, escape, space, f, g, x, lshift, lctrl,
// lalt, capslock, pause, break; buttons: a, b, x, y, start, select, up, l.
//
// FILE gets, for every run, the frame's width and height (two 32-bit
// numbers, little-endian) and its pixels, XRGB8888, row after row.
//
// On standard output: "option KEY: VALUES (default VALUE)" for each option
// the core declared, one "size WxH at run N" each time the frame's size
// changes, with --describe a line "run N: WxH, brightest B, new|same" for
// each frame (B the largest red, green or blue value in it; same when it is
// the frame before, pixel for pixel), and at the end "runs N" and "shutdown
// at run N" or "no shutdown".
// The core's log goes to standard error. Exit status 0, or 1 when the core
// cannot be loaded or breaks the API (with a line saying how).
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <string>
#include <vector>

#include "platform/libretro/api/libretro.h"
#include "tests/libretro/frontend/library.h"

namespace {

struct Core {
    void (*SetEnvironment)(retro_environment_t);
    void (*SetVideoRefresh)(retro_video_refresh_t);
    void (*SetAudioSample)(retro_audio_sample_t);
    void (*SetAudioSampleBatch)(retro_audio_sample_batch_t);
    void (*SetInputPoll)(retro_input_poll_t);
    void (*SetInputState)(retro_input_state_t);
    void (*Init)();
    void (*Deinit)();
    unsigned (*ApiVersion)();
    void (*GetSystemInfo)(retro_system_info*);
    void (*GetSystemAvInfo)(retro_system_av_info*);
    bool (*LoadGame)(const retro_game_info*);
    void (*UnloadGame)();
    void (*Run)();
};

struct Pressed {
    unsigned Run;
    bool IsKey;
    unsigned Code;
    uint32_t Character;
    uint16_t Modifiers;
};

std::string View;
bool ViewGiven = false;
unsigned OptionsVersion = 2;
bool NoGame = false;
unsigned RunNumber = 0, ShutdownRun = 0;
unsigned Width = 0, Height = 0;
bool PixelFormatSet = false;
retro_keyboard_event_t KeyEvent = nullptr;
std::vector<Pressed> Presses;
FILE* Frames = nullptr;
std::vector<uint8_t> Last;
bool Describe = false;
const char* Failure = nullptr;

[[noreturn]] void Fail(const char* what) {
    fprintf(stderr, "morventil-retro-frontend: %s\n", what);
    exit(1);
}

void LogLine(retro_log_level level, const char* format, ...) {
    static const char* const Levels[] = {"debug", "info", "warn", "error"};
    fprintf(stderr, "[%s] ", level >= 0 && level <= 3 ? Levels[level] : "?");
    va_list arguments;
    va_start(arguments, format);
    vfprintf(stderr, format, arguments);
    va_end(arguments);
}

void Declared(const char* key, const char* values, const char* standard) {
    printf("option %s: %s (default %s)\n", key, values, standard != nullptr ? standard : "none");
}

template <typename Definition>
void DeclaredAll(const Definition* definitions) {
    for (const Definition* d = definitions; d->key != nullptr; ++d) {
        std::string values;
        for (const retro_core_option_value* v = d->values; v->value != nullptr; ++v)
            values += (values.empty() ? "" : "|") + std::string(v->value);
        Declared(d->key, values.c_str(), d->default_value);
    }
}

bool Environment(unsigned command, void* data) {
    switch (command) {
        case RETRO_ENVIRONMENT_SET_SUPPORT_NO_GAME: NoGame = *static_cast<const bool*>(data); return true;
        case RETRO_ENVIRONMENT_GET_LOG_INTERFACE: static_cast<retro_log_callback*>(data)->log = LogLine; return true;
        case RETRO_ENVIRONMENT_GET_CORE_OPTIONS_VERSION:
            if (OptionsVersion == 0) return false;
            *static_cast<unsigned*>(data) = OptionsVersion;
            return true;
        case RETRO_ENVIRONMENT_SET_CORE_OPTIONS_V2:
            if (OptionsVersion < 2) Failure = "options v2 declared to a frontend that did not offer them";
            DeclaredAll(static_cast<const retro_core_options_v2*>(data)->definitions);
            return true;
        case RETRO_ENVIRONMENT_SET_CORE_OPTIONS:
            if (OptionsVersion < 1) Failure = "options v1 declared to a frontend that did not offer them";
            DeclaredAll(static_cast<const retro_core_option_definition*>(data));
            return true;
        case RETRO_ENVIRONMENT_SET_VARIABLES:
            for (const retro_variable* v = static_cast<const retro_variable*>(data); v->key != nullptr; ++v) {
                const char* semicolon = strchr(v->value, ';');
                const char* values = semicolon != nullptr ? semicolon + 1 : v->value;
                while (*values == ' ') ++values;
                const char* bar = strchr(values, '|');
                const std::string first = bar != nullptr ? std::string(values, bar) : std::string(values);
                Declared(v->key, values, first.c_str());
            }
            return true;
        case RETRO_ENVIRONMENT_GET_VARIABLE: {
            retro_variable* variable = static_cast<retro_variable*>(data);
            if (!ViewGiven || strcmp(variable->key, "morventil_view") != 0) return false;
            variable->value = View.c_str();
            return true;
        }
        case RETRO_ENVIRONMENT_GET_VARIABLE_UPDATE: *static_cast<bool*>(data) = false; return true;
        case RETRO_ENVIRONMENT_SET_PIXEL_FORMAT:
            PixelFormatSet = *static_cast<const retro_pixel_format*>(data) == RETRO_PIXEL_FORMAT_XRGB8888;
            return PixelFormatSet;
        case RETRO_ENVIRONMENT_SET_KEYBOARD_CALLBACK:
            KeyEvent = static_cast<const retro_keyboard_callback*>(data)->callback;
            return true;
        case RETRO_ENVIRONMENT_SET_INPUT_DESCRIPTORS:
        case RETRO_ENVIRONMENT_SET_GEOMETRY: return true;
        case RETRO_ENVIRONMENT_SHUTDOWN:
            if (ShutdownRun == 0) ShutdownRun = RunNumber;
            return true;
        default: return false;
    }
}

void VideoRefresh(const void* data, unsigned width, unsigned height, size_t pitch) {
    if (!PixelFormatSet) Failure = "a frame before the pixel format was set";
    if (width != Width || height != Height) printf("size %ux%u at run %u\n", width, height, RunNumber);
    Width = width;
    Height = height;
    const std::vector<uint8_t> before = Describe ? Last : std::vector<uint8_t>();
    if (data != nullptr) {
        Last.resize(static_cast<size_t>(width) * height * 4);
        for (unsigned y = 0; y < height; ++y)
            memcpy(Last.data() + static_cast<size_t>(y) * width * 4, static_cast<const uint8_t*>(data) + y * pitch,
                   static_cast<size_t>(width) * 4);
    }
    if (Describe) {
        uint8_t brightest = 0;
        for (size_t i = 0; i < Last.size(); ++i)
            if (i % 4 != 3 && Last[i] > brightest) brightest = Last[i];
        printf("run %u: %ux%u, brightest %u, %s\n", RunNumber, width, height, brightest,
               before == Last ? "same" : "new");
    }
    if (Frames == nullptr) return;
    const uint32_t size[2] = {width, height};
    fwrite(size, sizeof size, 1, Frames);
    fwrite(Last.data(), 1, Last.size(), Frames);
}

void AudioSample(int16_t, int16_t) { Failure = "a sound from a core that has none"; }
size_t AudioSampleBatch(const int16_t*, size_t frames) {
    Failure = "a sound from a core that has none";
    return frames;
}
void InputPoll() {}
int16_t InputState(unsigned port, unsigned device, unsigned, unsigned id) {
    if (port != 0 || device != RETRO_DEVICE_JOYPAD) return 0;
    for (const Pressed& p : Presses)
        if (!p.IsKey && p.Run == RunNumber && p.Code == id) return 1;
    return 0;
}

struct Named {
    const char* Name;
    unsigned Code;
    uint32_t Character;
    uint16_t Modifiers;
};
constexpr Named Keys[] = {{"enter", RETROK_RETURN, '\r', 0},
                          {"escape", RETROK_ESCAPE, 27, 0},
                          {"space", RETROK_SPACE, ' ', 0},
                          {"f", RETROK_f, 'f', 0},
                          {"g", RETROK_g, 'g', 0},
                          {"x", RETROK_x, 'x', 0},
                          {"lshift", RETROK_LSHIFT, 0, RETROKMOD_SHIFT},
                          {"lctrl", RETROK_LCTRL, 0, RETROKMOD_CTRL},
                          {"lalt", RETROK_LALT, 0, RETROKMOD_ALT},
                          {"capslock", RETROK_CAPSLOCK, 0, 0},
                          {"pause", RETROK_PAUSE, 0, 0},
                          {"break", RETROK_BREAK, 0, RETROKMOD_CTRL}};
constexpr Named Buttons[] = {
    {"a", RETRO_DEVICE_ID_JOYPAD_A, 0, 0},         {"b", RETRO_DEVICE_ID_JOYPAD_B, 0, 0},
    {"x", RETRO_DEVICE_ID_JOYPAD_X, 0, 0},         {"y", RETRO_DEVICE_ID_JOYPAD_Y, 0, 0},
    {"start", RETRO_DEVICE_ID_JOYPAD_START, 0, 0}, {"select", RETRO_DEVICE_ID_JOYPAD_SELECT, 0, 0},
    {"up", RETRO_DEVICE_ID_JOYPAD_UP, 0, 0},       {"l", RETRO_DEVICE_ID_JOYPAD_L, 0, 0}};

Pressed ParsePress(const char* text) {
    char* end = nullptr;
    const unsigned long run = strtoul(text, &end, 10);
    if (end == text || run == 0 || *end != ':') Fail("--press takes RUN:key:NAME or RUN:pad:NAME");
    const std::string rest = end + 1;
    const bool isKey = rest.rfind("key:", 0) == 0;
    if (!isKey && rest.rfind("pad:", 0) != 0) Fail("--press takes RUN:key:NAME or RUN:pad:NAME");
    const std::string name = rest.substr(4);
    for (const Named& n : isKey ? std::vector<Named>(std::begin(Keys), std::end(Keys))
                                : std::vector<Named>(std::begin(Buttons), std::end(Buttons)))
        if (name == n.Name) return {static_cast<unsigned>(run), isKey, n.Code, n.Character, n.Modifiers};
    Fail(("no such key or button: " + rest).c_str());
}

template <typename Function>
void Take(void* library, Function& function, const char* name) {
    function = reinterpret_cast<Function>(Frontend::Symbol(library, name));
    if (function == nullptr) Fail((std::string("the core has no ") + name).c_str());
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) Fail("usage: morventil-retro-frontend CORE [--runs N] [--view VALUE] [--press RUN:key|pad:NAME]...");
    unsigned runs = 1;
    for (int i = 2; i < argc; ++i) {
        const std::string option = argv[i];
        if (i + 1 >= argc && option != "--describe") Fail(("no value after " + option).c_str());
        const char* value = option == "--describe" ? "" : argv[++i];
        if (option == "--runs") {
            runs = static_cast<unsigned>(strtoul(value, nullptr, 10));
        } else if (option == "--view") {
            View = value;
            ViewGiven = true;
        } else if (option == "--options-version") {
            OptionsVersion = static_cast<unsigned>(strtoul(value, nullptr, 10));
        } else if (option == "--press") {
            Presses.push_back(ParsePress(value));
        } else if (option == "--describe") {
            Describe = true;
        } else if (option == "--frames") {
            Frames = fopen(value, "wb");
            if (Frames == nullptr) Fail("cannot write the frames' file");
        } else {
            Fail(("unknown option " + option).c_str());
        }
    }
    const char* error = "";
    void* library = Frontend::OpenLibrary(argv[1], &error);
    if (library == nullptr) Fail(error);
    Core core{};
    Take(library, core.SetEnvironment, "retro_set_environment");
    Take(library, core.SetVideoRefresh, "retro_set_video_refresh");
    Take(library, core.SetAudioSample, "retro_set_audio_sample");
    Take(library, core.SetAudioSampleBatch, "retro_set_audio_sample_batch");
    Take(library, core.SetInputPoll, "retro_set_input_poll");
    Take(library, core.SetInputState, "retro_set_input_state");
    Take(library, core.Init, "retro_init");
    Take(library, core.Deinit, "retro_deinit");
    Take(library, core.ApiVersion, "retro_api_version");
    Take(library, core.GetSystemInfo, "retro_get_system_info");
    Take(library, core.GetSystemAvInfo, "retro_get_system_av_info");
    Take(library, core.LoadGame, "retro_load_game");
    Take(library, core.UnloadGame, "retro_unload_game");
    Take(library, core.Run, "retro_run");
    if (core.ApiVersion() != RETRO_API_VERSION) Fail("the core is of another libretro API version");

    // In the order a frontend makes the calls.
    core.SetEnvironment(Environment);
    core.SetVideoRefresh(VideoRefresh);
    core.SetAudioSample(AudioSample);
    core.SetAudioSampleBatch(AudioSampleBatch);
    core.SetInputPoll(InputPoll);
    core.SetInputState(InputState);
    core.Init();
    retro_system_info system{};
    core.GetSystemInfo(&system);
    if (!NoGame) Fail("the core does not say it runs with no game");
    if (!core.LoadGame(nullptr)) Fail("the core would not start with no game");
    retro_system_av_info av{};
    core.GetSystemAvInfo(&av);
    printf("timing %.4f frames a second, geometry %ux%u (at most %ux%u), aspect %.4f\n", av.timing.fps,
           av.geometry.base_width, av.geometry.base_height, av.geometry.max_width, av.geometry.max_height,
           static_cast<double>(av.geometry.aspect_ratio));
    for (RunNumber = 1; RunNumber <= runs; ++RunNumber) {
        for (const Pressed& p : Presses) {
            if (!p.IsKey || KeyEvent == nullptr) continue;
            if (p.Run == RunNumber) KeyEvent(true, p.Code, p.Character, p.Modifiers);
            if (p.Run + 1 == RunNumber) KeyEvent(false, p.Code, 0, 0);
        }
        core.Run();
        if (Failure != nullptr) Fail(Failure);
        if (ShutdownRun != 0) break;
    }
    printf("runs %u\n", RunNumber > runs ? runs : RunNumber);
    if (ShutdownRun != 0) printf("shutdown at run %u\n", ShutdownRun);
    else printf("no shutdown\n");
    core.UnloadGame();
    core.Deinit();
    if (Frames != nullptr && fclose(Frames) != 0) Fail("cannot write the frames' file");
    return 0;
}
