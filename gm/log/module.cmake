ck_module(velgm log DEPS platform_log)
