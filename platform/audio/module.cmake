# SDL2 comes through platform_sdl (opened when the sound card opens): its headers only.
ck_module(platform audio DEPS platform_core platform_time platform_log platform_state platform_sdl ${CMAKE_DL_LIBS})
target_include_directories(platform_audio PRIVATE $<TARGET_PROPERTY:SDL2::SDL2,INTERFACE_INCLUDE_DIRECTORIES>)
