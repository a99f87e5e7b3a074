ck_module(platform net DEPS platform_core platform_routine platform_log ${CMAKE_DL_LIBS})
# libcurl is opened at run time (CurlLibrary): its headers are used, its library is not linked.
target_include_directories(platform_net PRIVATE $<TARGET_PROPERTY:CURL::libcurl,INTERFACE_INCLUDE_DIRECTORIES>)
