ck_module(platform net DEPS platform_routine platform_log CURL::libcurl)
