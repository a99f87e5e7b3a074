ck_module(platform device DEPS platform_log platform_host)
