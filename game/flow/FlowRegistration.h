#pragma once

// Makes the level flow's components known to scene files.
void RegisterFlowComponents();
