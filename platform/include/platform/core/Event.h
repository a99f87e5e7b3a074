// Callback lists.
//
// An Event keeps its handlers in an immutable list that is replaced as a whole (copy on write) under
// a lock whenever a handler is added or removed. Invoke walks a snapshot of the list, so a handler may
// subscribe or unsubscribe anything, itself included, while the list runs: handlers added during an
// invoke wait for the next one; a handler removed before its turn is skipped (each entry carries a
// removed flag shared with the live list).
//
// A Subscription is the RAII form of a handler id; it refers to the list weakly, so it may outlive
// the Event it came from.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

namespace platform {

namespace detail {

class EventListBase {
 public:
  virtual ~EventListBase() = default;
  virtual bool Remove(std::uint64_t id) = 0;
  virtual bool Contains(std::uint64_t id) const = 0;
};

}  // namespace detail

// Unsubscribes its handler when destroyed or released. Move-only.
class Subscription {
 public:
  Subscription() = default;
  Subscription(std::weak_ptr<detail::EventListBase> list, std::uint64_t id)
      : _list(std::move(list)), _id(id) {}
  Subscription(Subscription&& other) noexcept
      : _list(std::move(other._list)), _id(std::exchange(other._id, 0)) {}
  Subscription& operator=(Subscription&& other) noexcept {
    if (this != &other) {
      Release();
      _list = std::move(other._list);
      _id = std::exchange(other._id, 0);
    }
    return *this;
  }
  Subscription(const Subscription&) = delete;
  Subscription& operator=(const Subscription&) = delete;
  ~Subscription() { Release(); }

  void Release() {
    if (auto list = _list.lock()) list->Remove(_id);
    _list.reset();
    _id = 0;
  }
  // True while the handler is still subscribed to a list that still exists.
  explicit operator bool() const {
    auto list = _list.lock();
    return list && list->Contains(_id);
  }

 private:
  std::weak_ptr<detail::EventListBase> _list;
  std::uint64_t _id = 0;
};

template <class... Args>
class Event {
 public:
  using Handler = std::function<void(Args...)>;
  using HandlerId = std::uint64_t;

  Event() : _list(std::make_shared<List>()) {}
  Event(Event&&) noexcept = default;
  Event& operator=(Event&&) noexcept = default;
  Event(const Event&) = delete;
  Event& operator=(const Event&) = delete;

  // Appends the handler; returns its id (never 0).
  HandlerId Subscribe(Handler handler) { return _list->Add(std::move(handler)); }

  [[nodiscard]] Subscription SubscribeScoped(Handler handler) {
    HandlerId id = Subscribe(std::move(handler));
    return Subscription(std::weak_ptr<detail::EventListBase>(_list), id);
  }

  // False when no handler has that id.
  bool Unsubscribe(HandlerId id) { return _list->Remove(id); }

  void Invoke(Args... args) const {
    auto snapshot = _list->Snapshot();
    for (const auto& entry : *snapshot) {
      if (entry->removed.load(std::memory_order_acquire)) continue;
      entry->handler(args...);
    }
  }

  size_t Count() const { return _list->Snapshot()->size(); }
  void Clear() { _list->Clear(); }

 private:
  struct Entry {
    HandlerId id;
    Handler handler;
    std::atomic<bool> removed{false};
  };
  using Entries = std::vector<std::shared_ptr<Entry>>;

  class List final : public detail::EventListBase {
   public:
    HandlerId Add(Handler handler) {
      auto entry = std::make_shared<Entry>();
      entry->handler = std::move(handler);
      std::lock_guard lock(_mutex);
      entry->id = ++_lastId;
      auto next = std::make_shared<Entries>(*_entries);
      next->push_back(std::move(entry));
      _entries = std::move(next);
      return _lastId;
    }
    bool Remove(std::uint64_t id) override {
      std::lock_guard lock(_mutex);
      for (size_t i = 0; i < _entries->size(); ++i) {
        if ((*_entries)[i]->id != id) continue;
        (*_entries)[i]->removed.store(true, std::memory_order_release);
        auto next = std::make_shared<Entries>(*_entries);
        next->erase(next->begin() + static_cast<std::ptrdiff_t>(i));
        _entries = std::move(next);
        return true;
      }
      return false;
    }
    bool Contains(std::uint64_t id) const override {
      std::lock_guard lock(_mutex);
      for (const auto& entry : *_entries) {
        if (entry->id == id) return true;
      }
      return false;
    }
    void Clear() {
      std::lock_guard lock(_mutex);
      for (const auto& entry : *_entries) entry->removed.store(true, std::memory_order_release);
      _entries = std::make_shared<Entries>();
    }
    std::shared_ptr<const Entries> Snapshot() const {
      std::lock_guard lock(_mutex);
      return _entries;
    }

   private:
    mutable std::mutex _mutex;
    std::shared_ptr<const Entries> _entries = std::make_shared<Entries>();
    HandlerId _lastId = 0;
  };

  std::shared_ptr<List> _list;
};

}  // namespace platform
