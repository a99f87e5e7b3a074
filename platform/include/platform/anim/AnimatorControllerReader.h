// Reads an animator controller from JSON:
//
//   {"parameters": [{"name": "areaNo", "type": "Int", "default": -1}, {"name": "IsJumping", "type": "Bool"}],
//    "clips": [{"name": "Dive", "length": 1.4, "loop": false, "rootVelocity": [0, 0, 0],
//               "tracks": [{"path": "Body/GloveL", "property": "position", "smooth": true,
//                           "keys": [[0, [0, 1, 0]], [0.56, [-2, 1.2, 0]]]}],
//               "events": [{"time": 1.4, "function": "SetAnimToIdle"}]}],
//    "states": [{"name": "Idle", "clip": "Idle", "speed": 1}],
//    "defaultState": "Idle",
//    "transitions": [{"from": "Any", "to": "Dive", "duration": 0.05,
//                     "conditions": [{"parameter": "areaNo", "mode": "Equals", "value": 1}]},
//                    {"from": "Dive", "to": "Idle", "exitTime": 1.0, "duration": 0.2}]}
//
// Rotation keys are Euler degrees (the Transform's convention). A clip's length defaults to its last
// key or event. Condition modes: Equals (the default), NotEqual, Greater, Less; bool parameters
// compare with true or false. Unknown members are errors, so a misspelt field never goes unnoticed.
#pragma once

#include <string>

#include <nlohmann/json.hpp>

#include "platform/anim/AnimatorController.h"

namespace platform {

class AnimatorControllerReader {
 public:
  // False with `error` naming the member that is wrong ("clips[1].tracks[0].keys: ...").
  static bool Read(const nlohmann::json& document, AnimatorController& out, std::string& error);
};

}  // namespace platform
