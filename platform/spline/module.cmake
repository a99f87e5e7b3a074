ck_module(platform spline DEPS platform_core)
