// Which way a side-walking defender goes, along his own right.
#pragma once

enum class WalkingDirection { Right = 0, Left = 1 };
