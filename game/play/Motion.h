// What a defender of a wall does while the shot is being drawn.
#pragma once

enum class Motion {
  Idle = 0,
  TraditionalDanceOne = 1,
  TraditionalDanceTwo = 2,
  ChickenDance = 3,
  SideWalking = 4
};
