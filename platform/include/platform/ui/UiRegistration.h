#pragma once

namespace platform::ui {

// Makes UiRect, Canvas, Image, Text and Button known to scene files and hooks the interface pass
// into the frame. Safe to call more than once.
void RegisterUiComponents();

}  // namespace platform::ui
