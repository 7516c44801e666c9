#include "platform/libretro/options.h"

#include <string.h>

#include "platform/libretro/api/libretro.h"
#include "platform/libretro/frontend.h"

namespace Libretro::Options {

namespace {

constexpr const char* Key = "morventil_view";
constexpr const char* Label = "View";
constexpr const char* Info =
    "What starts: the start screen with the warning and the choice (the default), the gentle view, or the full "
    "effect, which flashes " MORVENTIL_FLASH_FIGURE ". Taken when the core starts.";

retro_core_option_v2_definition V2[] = {
    {Key,
     Label,
     nullptr,
     Info,
     nullptr,
     nullptr,
     {{"start screen", "Start screen with the warning"},
      {"gentle", "Gentle view"},
      {"full", "Full effect (flashes)"},
      {nullptr, nullptr}},
     "start screen"},
    {nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, {{nullptr, nullptr}}, nullptr},
};
retro_core_options_v2 V2Options = {nullptr, V2};

retro_core_option_definition V1[] = {
    {Key,
     Label,
     Info,
     {{"start screen", "Start screen with the warning"},
      {"gentle", "Gentle view"},
      {"full", "Full effect (flashes)"},
      {nullptr, nullptr}},
     "start screen"},
    {nullptr, nullptr, nullptr, {{nullptr, nullptr}}, nullptr},
};

retro_variable V0[] = {{Key, "View; start screen|gentle|full"}, {nullptr, nullptr}};

}  // namespace

void Declare() {
    unsigned version = 0;
    if (!Frontend::Ask(RETRO_ENVIRONMENT_GET_CORE_OPTIONS_VERSION, &version)) version = 0;
    if (version >= 2 && Frontend::Ask(RETRO_ENVIRONMENT_SET_CORE_OPTIONS_V2, &V2Options)) return;
    if (version >= 1 && Frontend::Ask(RETRO_ENVIRONMENT_SET_CORE_OPTIONS, V1)) return;
    Frontend::Ask(RETRO_ENVIRONMENT_SET_VARIABLES, V0);
}

View Chosen() {
    retro_variable variable = {Key, nullptr};
    if (!Frontend::Ask(RETRO_ENVIRONMENT_GET_VARIABLE, &variable) || variable.value == nullptr)
        return View::StartScreen;
    if (strcmp(variable.value, "gentle") == 0) return View::Gentle;
    if (strcmp(variable.value, "full") == 0) return View::Full;
    return View::StartScreen;
}

bool Changed() {
    bool changed = false;
    return Frontend::Ask(RETRO_ENVIRONMENT_GET_VARIABLE_UPDATE, &changed) && changed;
}

}  // namespace Libretro::Options
