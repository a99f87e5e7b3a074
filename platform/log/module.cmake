ck_module(platform log DEPS Threads::Threads)
