ck_module(platform scene3d DEPS platform_core platform_time)
