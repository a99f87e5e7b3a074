ck_module(platform render DEPS platform_scene3d platform_core platform_gl PkgConfig::STB)
