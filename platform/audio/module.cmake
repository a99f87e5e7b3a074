ck_module(platform audio DEPS platform_core platform_time platform_log platform_state SDL2::SDL2 ${CMAKE_DL_LIBS})
