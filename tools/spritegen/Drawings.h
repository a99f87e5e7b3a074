// The drawing of each sprite, grouped by where the game shows it. Each paints onto a fresh canvas of
// the size its catalog entry gives.
#pragma once

#include "tools/spritegen/Canvas.h"

namespace spritegen {

// Coins, stars and small effects.
void DrawCoin(Canvas& canvas);
void DrawStar(Canvas& canvas);
void DrawStarEmpty(Canvas& canvas);
void DrawSparkle(Canvas& canvas);

// The tutorial hand and the drawing hints.
void DrawHand(Canvas& canvas);
Vec2 HandFingertipDesign();
void DrawHintCurveLeft(Canvas& canvas);
void DrawHintCurveRight(Canvas& canvas);

// Faces of the reward panel and the rays behind them.
void DrawEmojiVictory(Canvas& canvas);
void DrawEmojiDefeat(Canvas& canvas);
void DrawEmojiStarEyes(Canvas& canvas);
void DrawBurstRays(Canvas& canvas);

// Panels, buttons and badges.
void DrawDotGreen(Canvas& canvas);
void DrawDotGray(Canvas& canvas);
void DrawPanelRounded(Canvas& canvas);
void DrawPanelDark(Canvas& canvas);
void DrawButtonGreen(Canvas& canvas);
void DrawButtonOrange(Canvas& canvas);
void DrawButtonBlue(Canvas& canvas);
void DrawButtonGray(Canvas& canvas);
void DrawButtonRestart(Canvas& canvas);
void DrawButtonUpgradeOrange(Canvas& canvas);
void DrawButtonUpgradeBlue(Canvas& canvas);
void DrawBadgeMax(Canvas& canvas);
void DrawLock(Canvas& canvas);

// Marks in the level and full-screen layers.
void DrawTrailDot(Canvas& canvas);
void DrawAimRing(Canvas& canvas);
void DrawShadowBlob(Canvas& canvas);
void DrawVignette(Canvas& canvas);
void DrawLoadingBackground(Canvas& canvas);
void DrawLogoBall(Canvas& canvas);
void DrawIconSpeed(Canvas& canvas);
void DrawIconIncome(Canvas& canvas);

}  // namespace spritegen
