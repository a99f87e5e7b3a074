# SDL2 is opened at run time (SdlLibrary): its headers are used, its library is not linked.
ck_module(platform sdl DEPS platform_log ${CMAKE_DL_LIBS})
target_include_directories(platform_sdl PRIVATE $<TARGET_PROPERTY:SDL2::SDL2,INTERFACE_INCLUDE_DIRECTORIES>)
