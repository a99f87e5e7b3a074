ck_module(platform tween DEPS platform_core)
