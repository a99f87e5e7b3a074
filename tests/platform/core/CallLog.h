// Components for life-cycle tests: each call is appended to a shared log as "<label>.<Call>".
#pragma once

#include <string>
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/GameObject.h"

namespace ck::test {

// Gathers the calls that components receive into one vector shared by the whole test process, so
// that the order across several objects can be compared as a single list. A recorder's overrides
// hand their call name to Note, which puts the label in front, and Only copies out the entries of
// chosen calls. The vector is a function static and keeps its entries from one test to the next,
// so a test has to clear it before it compares.
inline std::vector<std::string>& CallLog() {
  static std::vector<std::string> log;
  return log;
}

class Recorder : public platform::Component {
 public:
  Recorder() = default;
  explicit Recorder(std::string label) : label(std::move(label)) {}
  std::string label;

  void Awake() override { Note("Awake"); }
  void OnEnable() override { Note("OnEnable"); }
  void Start() override { Note("Start"); }
  void Update() override { Note("Update"); }
  void LateUpdate() override { Note("LateUpdate"); }
  void FixedUpdate() override { Note("FixedUpdate"); }
  void OnDisable() override { Note("OnDisable"); }
  void OnDestroy() override { Note("OnDestroy"); }
  void OnApplicationPause(bool paused) override { Note(paused ? "Pause(true)" : "Pause(false)"); }
  void OnApplicationFocus(bool focused) override { Note(focused ? "Focus(true)" : "Focus(false)"); }
  void OnApplicationQuit() override { Note("Quit"); }
  void OnCollisionEnter(const platform::Collision& collision) override {
    Note("Collision(" + collision.otherTag + ")");
  }
  void OnTriggerEnter(platform::GameObject& other) override { Note("Trigger(" + other.Name() + ")"); }

 protected:
  void Note(const std::string& call) { CallLog().push_back(label + "." + call); }
};

// Keeps only the entries of the given calls, to check one kind of transition.
inline std::vector<std::string> Only(const std::vector<std::string>& log, std::vector<std::string> calls) {
  std::vector<std::string> kept;
  for (const auto& entry : log) {
    for (const auto& call : calls) {
      // The dot must stand right before the match: "a.LateUpdate" also ends in "Update", but the
      // character before that is "e", so asking for "Update" does not keep it.
      if (entry.size() > call.size() && entry.compare(entry.size() - call.size(), call.size(), call) == 0 &&
          entry[entry.size() - call.size() - 1] == '.') {
        kept.push_back(entry);
        // An entry is kept once, even when calls names the same call twice.
        break;
      }
    }
  }
  return kept;
}

}  // namespace ck::test
