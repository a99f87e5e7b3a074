ck_module(velgm reporting DEPS velgm_log velgm_routines velgm_utils platform_device platform_prefs platform_serial
          platform_time)
