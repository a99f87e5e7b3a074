#pragma once

// Makes the shooting, ball, score-target, aim and camera components known to scene files.
void RegisterPlayComponents();
