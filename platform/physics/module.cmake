ck_module(platform physics DEPS platform_core ck_bullet)
