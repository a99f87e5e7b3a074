ck_module(platform input DEPS platform_core)
