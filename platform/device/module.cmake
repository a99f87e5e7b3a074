ck_module(platform device DEPS platform_log OpenSSL::Crypto)
