# Every third-party library comes from Debian's packages (scripts/install-deps). What only the tests,
# the benchmarks or the tools use is looked up only when they are built.
find_package(PkgConfig REQUIRED)
find_package(Threads REQUIRED)
find_package(SQLite3 REQUIRED)
find_package(CURL REQUIRED)
find_package(OpenSSL REQUIRED)
find_package(nlohmann_json 3 REQUIRED)
find_package(SDL2 REQUIRED)

pkg_check_modules(BULLET REQUIRED IMPORTED_TARGET bullet)
pkg_check_modules(EPOXY REQUIRED IMPORTED_TARGET epoxy)
pkg_check_modules(STB REQUIRED IMPORTED_TARGET stb)
pkg_check_modules(IMGUI IMPORTED_TARGET imgui)

# Bullet's headers are not warning-clean; take them as system headers.
add_library(ck_bullet INTERFACE)
target_include_directories(ck_bullet SYSTEM INTERFACE ${BULLET_INCLUDE_DIRS})
target_link_libraries(ck_bullet INTERFACE ${BULLET_LINK_LIBRARIES})
set_property(GLOBAL APPEND PROPERTY CK_EXPORTED_TARGETS ck_bullet)

if(CK_BUILD_TESTS)
  find_package(GTest REQUIRED)
  include(GoogleTest)
endif()
if(CK_BUILD_BENCH)
  find_package(benchmark REQUIRED)
  pkg_check_modules(SIMDJSON IMPORTED_TARGET simdjson)
endif()
if(CK_BUILD_TOOLS)
  pkg_check_modules(HTTPLIB REQUIRED IMPORTED_TARGET cpp-httplib)
  add_library(ck_httplib INTERFACE)
  target_link_libraries(ck_httplib INTERFACE PkgConfig::HTTPLIB OpenSSL::SSL OpenSSL::Crypto Threads::Threads)
endif()
