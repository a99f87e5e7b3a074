/*
 * Forwards each call to the single TweenManager instance, which answers for the tweens, their pool
 * and the random generator; nothing is stored here.
 */
#include "platform/tween/Tweens.h"

#include "platform/tween/TweenManager.h"

namespace platform {
namespace {

tween_detail::TweenManager& Manager() {
  return tween_detail::TweenManager::Instance();
}

}  // namespace

void Tweens::Update(float deltaTime, float unscaledDeltaTime) {
  Manager().Update(deltaTime, unscaledDeltaTime);
}
int Tweens::Kill(const void* target, bool complete) {
  return Manager().KillTarget(target, complete);
}
int Tweens::Complete(const void* target) {
  return Manager().CompleteTarget(target);
}
int Tweens::KillAll(bool complete) {
  return Manager().KillAll(complete);
}
bool Tweens::IsTweening(const void* target) {
  return Manager().IsTweening(target);
}
std::size_t Tweens::Count() {
  return Manager().Count();
}
std::size_t Tweens::PoolSize() {
  return Manager().PoolSize();
}
// Restarts the manager's generator in place: the same seed makes later draws repeat, while values
// already drawn stay as they are.
void Tweens::SetRandomSeed(std::uint32_t seed) {
  Manager().Random().seed(seed);
}
void Tweens::Reset() {
  Manager().Reset();
}

}  // namespace platform
