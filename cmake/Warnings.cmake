# Compile settings of this repository's own targets. None of them reaches a consumer of the installed
# libraries: modules take ck_warnings privately, and ck_options is for the targets that are never
# installed as libraries (the game, the app, tools, tests, benchmarks).
add_library(ck_warnings INTERFACE)
target_compile_options(ck_warnings INTERFACE -Wall -Wextra -Werror)
# Each function and object in a section of its own, so that the executables can leave out what they
# never reference (--gc-sections, app/): fewer of the game's pages are mapped in at run time. Only with
# g++, which builds the game: clang 14 (the fuzzing build) fails to assemble some of our coroutine
# sources with them ("Cannot represent a difference across sections").
set(CK_SECTION_FLAGS "")
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  set(CK_SECTION_FLAGS -ffunction-sections -fdata-sections)
endif()
target_compile_options(ck_warnings INTERFACE ${CK_SECTION_FLAGS})
# g++ 12 at -O3 reports impossible overlaps inside std::string's own inlined copies (GCC bug 105329:
# "literal" + std::string&&); the warning says nothing about our code, so it stays off there.
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
  target_compile_options(ck_warnings INTERFACE -Wno-restrict)
endif()

# The game, the app, tools, tests and benchmarks see the whole source tree by its root
# ("game/flow/LevelController.h", "tests/support/GameHarness.h") and the warnings above.
add_library(ck_options INTERFACE)
target_link_libraries(ck_options INTERFACE ck_warnings)
target_include_directories(ck_options INTERFACE ${CMAKE_SOURCE_DIR})
target_compile_features(ck_options INTERFACE cxx_std_20)

# For a folder of such targets: everything defined below the current directory gets ck_options'
# include root and warnings, also targets that do not link ck_options themselves.
macro(ck_own_tree)
  include_directories(${CMAKE_SOURCE_DIR})
  add_compile_options(-Wall -Wextra -Werror ${CK_SECTION_FLAGS})
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
    add_compile_options(-Wno-restrict)
  endif()
endmacro()
