ck_module(velgm state DEPS platform_state)
