# Dear ImGui comes from Debian's libimgui-dev, whose library already holds the SDL2 and OpenGL3
# backends (scripts/install-deps installs it).
if(NOT TARGET PkgConfig::IMGUI)
  message(FATAL_ERROR "Dear ImGui (pkg-config imgui) was not found: run scripts/install-deps")
endif()
ck_module(platform debugui DEPS platform_core platform_log platform_state platform_window SDL2::SDL2
          PkgConfig::EPOXY PkgConfig::IMGUI)
