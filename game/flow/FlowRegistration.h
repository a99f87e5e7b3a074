#pragma once

// Makes the level flow's components (and the fader and loading panel) known to scene files.
void RegisterFlowComponents();
