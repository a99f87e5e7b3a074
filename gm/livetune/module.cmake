ck_module(velgm livetune DEPS velgm_log velgm_routines platform_routine platform_time)
