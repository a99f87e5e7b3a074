ck_module(platform render DEPS platform_scene3d platform_core SDL2::SDL2 PkgConfig::EPOXY PkgConfig::STB)
