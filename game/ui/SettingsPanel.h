// The small settings panel, opened by the settings button of the in-game panel: a switch for the
// sound effects and one for the music, kept in the preference store (SoundSettings). The panel
// covers the screen with a dim backdrop while it is open, so no drag starts underneath.
#pragma once

#include "platform/core/Component.h"
#include "platform/core/Object.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"

class SettingsPanel : public platform::Component {
 public:
  static constexpr const char* kOnLabel = "ON";
  static constexpr const char* kOffLabel = "OFF";
  static constexpr const char* kOnSprite = "button_green";
  static constexpr const char* kOffSprite = "button_gray";

  platform::Ref<platform::ui::Image> soundSwitch;
  platform::Ref<platform::ui::Text> soundLabel;
  platform::Ref<platform::ui::Image> musicSwitch;
  platform::Ref<platform::ui::Text> musicLabel;

  void Open();
  void Close();
  void ToggleSound();
  void ToggleMusic();
  bool IsOpen() const;

 private:
  void Refresh();
};
