// Where the client's registration with the tracker stands. The numbers are part of the contract with
// the game (there is no 4).
#pragma once

#include <cstdint>
#include <string_view>

namespace ZintarGM {

enum class InitializationStatus : std::int32_t {
  Failed = -1,
  NotStarted = 0,
  Initializing = 1,
  RetryingToSolveConnectionProblems = 2,
  WaitingToConnectInternet = 3,
  Initialized = 5,
};

constexpr std::string_view InitializationStatusName(InitializationStatus status) {
  switch (status) {
    case InitializationStatus::Failed:
      return "Failed";
    case InitializationStatus::NotStarted:
      return "NotStarted";
    case InitializationStatus::Initializing:
      return "Initializing";
    case InitializationStatus::RetryingToSolveConnectionProblems:
      return "RetryingToSolveConnectionProblems";
    case InitializationStatus::WaitingToConnectInternet:
      return "WaitingToConnectInternet";
    case InitializationStatus::Initialized:
      return "Initialized";
  }
  return "Unknown";
}

}  // namespace ZintarGM
