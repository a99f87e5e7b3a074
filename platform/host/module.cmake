ck_module(platform host DEPS platform_log)
