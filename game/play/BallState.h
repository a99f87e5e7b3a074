// The result of a shot so far. It moves from Neutral to Scored or Missed, and from Missed to Scored;
// it never goes back to Neutral and never leaves Scored.
#pragma once

enum class BallState { Neutral = 0, Scored = 1, Missed = 2 };
