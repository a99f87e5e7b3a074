ck_module(platform net DEPS platform_core platform_routine platform_log CURL::libcurl)
