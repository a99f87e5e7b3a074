ck_module(platform attribution DEPS platform_core platform_state platform_net platform_prefs platform_time
          platform_log nlohmann_json::nlohmann_json)
