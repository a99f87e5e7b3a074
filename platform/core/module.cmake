ck_module(platform core DEPS platform_routine platform_time platform_log nlohmann_json::nlohmann_json)
