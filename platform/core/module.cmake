ck_module(platform core DEPS platform_routine platform_time platform_log platform_host nlohmann_json::nlohmann_json)
