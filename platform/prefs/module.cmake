ck_module(platform prefs DEPS platform_log platform_host SQLite::SQLite3)
