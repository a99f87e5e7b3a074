# SDL2 and libepoxy come through platform_sdl and platform_gl (opened when the window opens).
ck_module(platform window DEPS platform_render platform_core platform_sdl platform_gl)
target_include_directories(platform_window PRIVATE $<TARGET_PROPERTY:SDL2::SDL2,INTERFACE_INCLUDE_DIRECTORIES>)
