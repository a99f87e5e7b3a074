ck_module(velgm livetune DEPS velgm_core velgm_log velgm_routines velgm_utils platform_core platform_net
          platform_prefs platform_routine platform_scene3d platform_time)
