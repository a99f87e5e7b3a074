ck_module(platform routine DEPS platform_time platform_log platform_state)
