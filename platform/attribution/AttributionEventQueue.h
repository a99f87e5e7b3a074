// The attribution SDK's outbox: in-app events waiting to be delivered, kept in the preference store
// so that they survive a restart. Small and bounded: when it is full the oldest event gives way.
//
// Each event carries a sequence number of its own, so an answer for an event that has meanwhile
// been dropped never removes another one.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>

namespace platform {

struct AttributionEvent {
  std::uint64_t sequence = 0;
  std::string eventName;
  std::string eventValues;  // JSON object text
  std::string eventTime;    // "YYYY-MM-DD HH:MM:SS.mmm", UTC
  std::string customerUserId;
};

class AttributionEventQueue {
 public:
  AttributionEventQueue(std::string storeKey, size_t capacity);

  // Reads the stored events; unreadable stored text is logged and replaced by an empty queue.
  void Load();

  // Appends and stores the event (its sequence number is given here); the oldest one is dropped,
  // with a warning, when the queue is full.
  void Push(AttributionEvent event);
  // The oldest event, or nullptr.
  const AttributionEvent* Front() const;
  // Removes the event with this sequence number, if still queued, and stores the rest.
  void Remove(std::uint64_t sequence);

  size_t Size() const { return _events.size(); }
  bool Empty() const { return _events.empty(); }

 private:
  void Store() const;

  std::string _storeKey;
  size_t _capacity;
  std::deque<AttributionEvent> _events;
  std::uint64_t _nextSequence = 1;
};

}  // namespace platform
