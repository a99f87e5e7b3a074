/*
 * Holds undelivered events in memory, oldest first, and mirrors the whole list into one preference
 * value as a JSON array after a change. Load rebuilds the list and continues its numbering, so it
 * must run before the first Push; otherwise that Push would overwrite the events stored earlier.
 * Delivery is up to the caller, who takes Front and later calls Remove with its sequence number.
 */
#include "AttributionEventQueue.h"

#include <algorithm>
#include <nlohmann/json.hpp>

#include "platform/log/Log.h"
#include "platform/prefs/Preferences.h"

namespace platform {
namespace {

using Json = nlohmann::ordered_json;

Json ToJson(const AttributionEvent& event) {
  return Json{{"sequence", event.sequence},
              {"event_name", event.eventName},
              {"event_values", event.eventValues},
              {"event_time", event.eventTime},
              {"customer_user_id", event.customerUserId}};
}

// Accepts an item only if all five members are present with the right type; empty strings pass.
// The event may be partly filled on failure, so the caller discards it.
bool FromJson(const Json& json, AttributionEvent& event) {
  if (!json.is_object()) return false;
  auto text = [&json](const char* name, std::string& into) {
    const auto found = json.find(name);
    if (found == json.end() || !found->is_string()) return false;
    into = found->get<std::string>();
    return true;
  };
  const auto sequence = json.find("sequence");
  if (sequence == json.end() || !sequence->is_number_unsigned()) return false;
  event.sequence = sequence->get<std::uint64_t>();
  return text("event_name", event.eventName) && text("event_values", event.eventValues) &&
         text("event_time", event.eventTime) && text("customer_user_id", event.customerUserId);
}

}  // namespace

// A capacity of 0 becomes 1, because Push would otherwise take the front of an empty queue.
AttributionEventQueue::AttributionEventQueue(std::string storeKey, size_t capacity)
    : _storeKey(std::move(storeKey)), _capacity(std::max<size_t>(1, capacity)) {}

void AttributionEventQueue::Load() {
  _events.clear();
  _nextSequence = 1;
  const std::string stored = Preferences::GetString(_storeKey);
  if (stored.empty()) return;
  // Parsing without exceptions gives a discarded value for malformed text, which is not an array,
  // so the test below covers both bad text and a wrong type.
  const Json json = Json::parse(stored, nullptr, false);
  if (!json.is_array()) {
    Log::Warning("Attribution: the stored event queue under '" + _storeKey +
                 "' is not readable; its events are dropped");
    Preferences::DeleteKey(_storeKey);
    return;
  }
  size_t unreadable = 0;
  for (const Json& item : json) {
    AttributionEvent event;
    if (!FromJson(item, event)) {
      ++unreadable;
      continue;
    }
    // Numbering goes on above the highest stored number: with 4 and 7 loaded, the next event gets
    // 8.
    _nextSequence = std::max(_nextSequence, event.sequence + 1);
    _events.push_back(std::move(event));
  }
  if (unreadable > 0) {
    Log::Warning("Attribution: " + std::to_string(unreadable) + " stored event(s) under '" + _storeKey +
                 "' are not readable and are dropped");
    // Writes the list back without the bad items, so the next Load does not warn about them again.
    Store();
  }
}

void AttributionEventQueue::Push(AttributionEvent event) {
  event.sequence = _nextSequence++;
  if (_events.size() >= _capacity) {
    Log::Warning("Attribution: the event queue is full (" + std::to_string(_capacity) +
                 " events); the oldest, '" + _events.front().eventName + "', is dropped");
    _events.pop_front();
  }
  _events.push_back(std::move(event));
  Store();
}

// The pointer refers to the queue's own element, so it must not be used after that event is
// dropped or removed, or after Load.
const AttributionEvent* AttributionEventQueue::Front() const {
  return _events.empty() ? nullptr : &_events.front();
}

void AttributionEventQueue::Remove(std::uint64_t sequence) {
  const auto found = std::find_if(_events.begin(), _events.end(), [sequence](const AttributionEvent& event) {
    return event.sequence == sequence;
  });
  if (found == _events.end()) return;
  _events.erase(found);
  Store();
}

void AttributionEventQueue::Store() const {
  // An empty queue is stored as no key at all, which Load reads as nothing stored.
  if (_events.empty()) {
    Preferences::DeleteKey(_storeKey);
    return;
  }
  Json json = Json::array();
  for (const AttributionEvent& event : _events) json.push_back(ToJson(event));
  if (!Preferences::SetString(_storeKey, json.dump())) {
    Log::Warning("Attribution: the event queue could not be stored; queued events may be lost on exit");
  }
}

}  // namespace platform
