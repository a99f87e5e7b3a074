// What the level-end panel is opened with.
#pragma once

#include <functional>
#include <utility>

struct InLevelParams {
  InLevelParams(bool isSuccess, int earnedCoin, std::function<void()> onCompleted = {})
      : IsSuccess(isSuccess), EarnedCoin(earnedCoin), OnCompleted(std::move(onCompleted)) {}

  bool IsSuccess;
  int EarnedCoin;
  std::function<void()> OnCompleted;
};
