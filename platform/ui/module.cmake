ck_module(platform ui DEPS platform_core platform_input platform_render platform_tween)
