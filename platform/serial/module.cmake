ck_module(platform serial DEPS nlohmann_json::nlohmann_json)
