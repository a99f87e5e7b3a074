// Asynchronous work that a routine can wait on (an HTTP exchange, a file load, ...).
// The frame loop polls IsDone() once per frame; the operation itself never blocks the frame.
#pragma once

namespace platform {

class AsyncOperation {
 public:
  virtual ~AsyncOperation() = default;
  virtual bool IsDone() const = 0;
};

}  // namespace platform
