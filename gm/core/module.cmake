ck_module(velgm core DEPS velgm_log velgm_state velgm_routines velgm_utils platform_state platform_core platform_device platform_net
          platform_prefs platform_routine platform_scene3d platform_serial platform_time)
