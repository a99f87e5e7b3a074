/*
 * Swaps two models on contact with the ball; a repeated contact just sets the same states again.
 */
#include "game/play/BreakableObject.h"

#include "platform/core/GameObject.h"

void BreakableObject::OnTriggerEnter(platform::GameObject& other) {
  if (!other.CompareTag("Ball")) return;
  if (fullObject) fullObject->SetActive(false);
  if (brokenObject) brokenObject->SetActive(true);
}
