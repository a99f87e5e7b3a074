// One sub-level of a main level: its 1-based position and the object grouping its content.
#pragma once

#include "platform/core/GameObject.h"
#include "platform/core/Object.h"

struct SubLevel {
  int subLevelNo = 0;
  platform::Ref<platform::GameObject> subLevelObjects;
};
