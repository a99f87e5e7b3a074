ck_module(velgm routines DEPS velgm_log velgm_state platform_core platform_routine platform_time)
