# Dear ImGui comes from Debian's libimgui-dev, whose library already holds the SDL2 and OpenGL3
# backends (scripts/install-deps installs it). The SDL2 backend's calls reach SDL through platform_sdl;
# the OpenGL3 backend loads its own GL functions.
if(NOT TARGET PkgConfig::IMGUI)
  message(FATAL_ERROR "Dear ImGui (pkg-config imgui) was not found: run scripts/install-deps")
endif()
ck_module(platform debugui DEPS platform_core platform_log platform_state platform_window platform_gl
          PkgConfig::IMGUI platform_sdl)
target_include_directories(platform_debugui PRIVATE $<TARGET_PROPERTY:SDL2::SDL2,INTERFACE_INCLUDE_DIRECTORIES>)
