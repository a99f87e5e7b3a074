ck_module(platform window DEPS platform_render platform_core SDL2::SDL2 PkgConfig::EPOXY)
