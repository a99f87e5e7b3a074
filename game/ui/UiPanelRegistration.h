#pragma once

// Makes the panels, the coin counter and burst, the praise word and the tutorials known to scene
// files, with the operations their buttons can call. Safe to call more than once.
void RegisterUiPanelComponents();
