ck_module(platform state)
