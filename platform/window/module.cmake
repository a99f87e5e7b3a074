# SDL2 comes through platform_sdl (opened when the window opens): its headers only.
ck_module(platform window DEPS platform_render platform_core platform_sdl PkgConfig::EPOXY)
target_include_directories(platform_window PRIVATE $<TARGET_PROPERTY:SDL2::SDL2,INTERFACE_INCLUDE_DIRECTORIES>)
