ck_module(velgm reporting DEPS velgm_core velgm_log velgm_routines velgm_state velgm_utils platform_core
          platform_device platform_net platform_prefs platform_serial platform_state platform_time
          platform_attribution)
