ck_module(platform tween DEPS platform_core platform_time platform_log)
