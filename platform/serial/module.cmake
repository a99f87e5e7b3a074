ck_module(platform serial DEPS platform_log nlohmann_json::nlohmann_json)
