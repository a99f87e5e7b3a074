/*
 * Registers the UI components and the ButtonCall record by name, each with a function that binds
 * field names to members. The shared fields of rectangles and graphics come from two templates,
 * and the registration ends by installing the UI system.
 */
#include "platform/ui/UiRegistration.h"

#include "platform/core/ComponentRegistry.h"
#include "platform/core/RecordRegistry.h"
#include "platform/ui/Button.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"
#include "platform/ui/UiRect.h"
#include "platform/ui/UiSystem.h"

namespace platform::ui {

namespace {

// A template because the binder is typed on the registered class while the members belong to
// UiRect, so a class derived from it can bind the same fields.
template <class T>
void RectFields(FieldBinder<T>& f) {
  f.Field("anchorMin", &UiRect::anchorMin);
  f.Field("anchorMax", &UiRect::anchorMax);
  f.Field("pivot", &UiRect::pivot);
  f.Field("sizeDelta", &UiRect::sizeDelta);
  f.Field("anchoredPosition", &UiRect::anchoredPosition);
}

// Serves both Image and Text, whose color and raycastTarget come from Graphic.
template <class T>
void GraphicFields(FieldBinder<T>& f) {
  f.Field("color", &Graphic::color);
  f.Field("raycastTarget", &Graphic::raycastTarget);
}

}  // namespace

void RegisterUiComponents() {
  RecordRegistry::Register<ButtonCall>("ButtonCall", [](FieldBinder<ButtonCall>& f) {
    f.Field("target", &ButtonCall::target);
    f.Field("method", &ButtonCall::method);
  });
  ComponentRegistry::Register<UiRect>("UiRect", [](FieldBinder<UiRect>& f) { RectFields(f); });
  // Anchors, pivot and size are not bound here: LayoutCanvas sets the canvas's pivot and size from
  // the screen.
  ComponentRegistry::Register<Canvas>("Canvas", [](FieldBinder<Canvas>& f) {
    f.Field("sortOrder", &Canvas::sortOrder);
    f.Field("referenceResolution", &Canvas::referenceResolution);
    f.Field("matchWidthOrHeight", &Canvas::matchWidthOrHeight);
  });
  ComponentRegistry::Register<Image>("Image", [](FieldBinder<Image>& f) {
    GraphicFields(f);
    f.Field("sprite", &Image::sprite);
    f.Field("fillMethod", &Image::fillMethod);
    f.Field("fillAmount", &Image::fillAmount);
    f.Field("fillFromEnd", &Image::fillFromEnd);
    f.Field("sliced", &Image::sliced);
    f.Field("sliceBorder", &Image::sliceBorder);
    f.Field("borderScale", &Image::borderScale);
  });
  ComponentRegistry::Register<Text>("Text", [](FieldBinder<Text>& f) {
    GraphicFields(f);
    f.Field("text", &Text::text);
    f.Field("fontSize", &Text::fontSize);
    f.Field("bold", &Text::bold);
    f.Field("alignment", &Text::alignment);
    f.Field("verticalAlignment", &Text::verticalAlignment);
    f.Field("outlineWidth", &Text::outlineWidth);
    f.Field("outlineColor", &Text::outlineColor);
    f.Field("shadowOffset", &Text::shadowOffset);
    f.Field("shadowColor", &Text::shadowColor);
  });
  ComponentRegistry::Register<Button>("Button", [](FieldBinder<Button>& f) {
    f.Field("interactable", &Button::interactable);
    f.Field("pressedScale", &Button::pressedScale);
    f.Field("disabledTint", &Button::disabledTint);
    // The name onClick is bound to onClickCalls, the list that Button::Awake turns into listeners
    // on the onClick event.
    f.Field("onClick", &Button::onClickCalls);
  });
  // UiRect::OnEnable calls Install as well, so it can run many times.
  UiSystem::Install();
}

}  // namespace platform::ui
