ck_module(platform time DEPS platform_log platform_state)
