ck_module(platform prefs DEPS platform_log SQLite::SQLite3)
