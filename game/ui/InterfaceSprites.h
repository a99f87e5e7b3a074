#pragma once

// Draws the interface's own sprites (coin, hand, dots, emojis, burst, curves, restart) and adds them
// to the sprite library under their "ui_" names. Safe to call more than once.
void RegisterInterfaceSprites();
