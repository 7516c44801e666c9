# The libretro entry points: all that the core exports (the linker's version
# script on Linux, the module definition on Windows, both written from this
# list), and what tests/libretro checks the built cores against.
set(MORVENTIL_LIBRETRO_ENTRY_POINTS
  retro_api_version retro_cheat_reset retro_cheat_set retro_deinit retro_get_memory_data
  retro_get_memory_size retro_get_region retro_get_system_av_info retro_get_system_info retro_init
  retro_load_game retro_load_game_special retro_reset retro_run retro_serialize retro_serialize_size
  retro_set_audio_sample retro_set_audio_sample_batch retro_set_controller_port_device
  retro_set_environment retro_set_input_poll retro_set_input_state retro_set_video_refresh
  retro_unload_game retro_unserialize)
