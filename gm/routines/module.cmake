ck_module(velgm routines DEPS velgm_log platform_core platform_routine platform_time)
