// Builds small interfaces for the ui tests: a canvas on a screen of a chosen size, and elements in it.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/core/GameObject.h"
#include "platform/input/PointerHandler.h"
#include "platform/scene3d/Screen.h"
#include "platform/ui/Button.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"
#include "platform/ui/UiRect.h"
#include "platform/ui/UiRegistration.h"
#include "tests/support/EngineFixture.h"

namespace ck::test {

// Counts the pointer notifications that reach its object (the game's full-screen input catcher).
class TapCounter : public platform::Component, public platform::PointerHandler {
 public:
  int downs = 0;
  int ups = 0;
  void OnPointerDown(const platform::PointerEventData&) override { ++downs; }
  void OnPointerUp(const platform::PointerEventData&) override { ++ups; }
};

class UiFixture : public EngineFixture {
 protected:
  void SetUp() override {
    EngineFixture::SetUp();
    platform::Screen::Reset();
    platform::ui::RegisterUiComponents();
  }
  void TearDown() override {
    EngineFixture::TearDown();
    platform::Screen::Reset();
  }

  platform::ui::Canvas& MakeCanvas(int width, int height, int sortOrder = 0, std::string name = "Canvas") {
    platform::Screen::SetSize(width, height);
    auto& canvas = platform::GameObject::Create(std::move(name)).AddComponent<platform::ui::Canvas>();
    canvas.sortOrder = sortOrder;
    return canvas;
  }

  // A child element of `parent` with the given layout.
  static platform::ui::UiRect& MakeRect(platform::Component& parent, std::string name,
                                        platform::Vec2 anchorMin, platform::Vec2 anchorMax,
                                        platform::Vec2 pivot, platform::Vec2 sizeDelta,
                                        platform::Vec2 anchoredPosition = {0, 0}) {
    auto& object = platform::GameObject::Create(std::move(name), &parent.GetTransform());
    auto& rect = object.AddComponent<platform::ui::UiRect>();
    rect.anchorMin = anchorMin;
    rect.anchorMax = anchorMax;
    rect.pivot = pivot;
    rect.sizeDelta = sizeDelta;
    rect.anchoredPosition = anchoredPosition;
    return rect;
  }

  // A full-screen image that catches every pointer, with a counter of what reaches it.
  TapCounter& MakeCatcher(platform::Component& canvas) {
    auto& rect = MakeRect(canvas, "Catcher", {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0});
    rect.GetGameObject().AddComponent<platform::ui::Image>();
    return rect.GetGameObject().AddComponent<TapCounter>();
  }

  // A 200 x 100 button with an image, centred at `position` (reference units from the canvas centre).
  platform::ui::Button& MakeButton(platform::Component& parent, std::string name, platform::Vec2 position) {
    auto& rect =
        MakeRect(parent, std::move(name), {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {200, 100}, position);
    rect.GetGameObject().AddComponent<platform::ui::Image>();
    return rect.GetGameObject().AddComponent<platform::ui::Button>();
  }
};

}  // namespace ck::test
