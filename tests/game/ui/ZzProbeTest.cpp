/*
 * Registers the interface sprites, then looks up each listed name and writes that sprite as a PNG
 * under /tmp.
 */
#include <gtest/gtest.h>
#include "game/ui/InterfaceSprites.h"
#include "platform/render/SpriteLibrary.h"
TEST(ZzProbe, Sprites) {
  RegisterInterfaceSprites();
  for (const char* n : {"ui_coin","ui_dot_green","ui_hand","ui_emoji_victory","ui_emoji_defeat","ui_burst","ui_curve_left","ui_restart"}) {
    platform::SpriteLibrary::Get(n)->WritePng(std::string("/tmp/gameui_") + n + ".png");
  }
}
