ck_module(platform anim DEPS platform_core platform_time platform_log platform_state nlohmann_json::nlohmann_json)
