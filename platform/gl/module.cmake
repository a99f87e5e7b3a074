# libepoxy is opened at run time (GlLibrary): its headers are used, its library is not linked.
ck_module(platform gl DEPS platform_log ${CMAKE_DL_LIBS})
target_include_directories(platform_gl PUBLIC $<BUILD_INTERFACE:$<TARGET_PROPERTY:PkgConfig::EPOXY,INTERFACE_INCLUDE_DIRECTORIES>>)
