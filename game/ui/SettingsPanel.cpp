/*
 * Shows the stored sound and music switches and flips them. The panel keeps no copy of their
 * state: each toggle writes through SoundSettings, then Refresh reads both switches back and
 * redraws them.
 */
#include "game/ui/SettingsPanel.h"

#include "game/ui/SoundSettings.h"
#include "platform/core/GameObject.h"

namespace {

// Image and label are independent, so a switch may lack either one.
void ShowSwitch(platform::ui::Image* image, platform::ui::Text* label, bool on) {
  if (image) image->SetSprite(on ? SettingsPanel::kOnSprite : SettingsPanel::kOffSprite);
  if (label) label->SetText(on ? SettingsPanel::kOnLabel : SettingsPanel::kOffLabel);
}

}  // namespace

void SettingsPanel::Open() {
  // Refreshed before it is shown, so the panel does not appear with an outdated switch.
  Refresh();
  GetGameObject().SetActive(true);
}

void SettingsPanel::Close() {
  GetGameObject().SetActive(false);
}

bool SettingsPanel::IsOpen() const {
  return GetGameObject().ActiveInHierarchy();
}

void SettingsPanel::ToggleSound() {
  SoundSettings::SetSoundOn(!SoundSettings::IsSoundOn());
  Refresh();
}

void SettingsPanel::ToggleMusic() {
  SoundSettings::SetMusicOn(!SoundSettings::IsMusicOn());
  Refresh();
}

void SettingsPanel::Refresh() {
  ShowSwitch(soundSwitch.Get(), soundLabel.Get(), SoundSettings::IsSoundOn());
  ShowSwitch(musicSwitch.Get(), musicLabel.Get(), SoundSettings::IsMusicOn());
}
