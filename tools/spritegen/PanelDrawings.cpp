// Interface pieces: progress dots, nine-slice panels and buttons, upgrade cards, badges.
//
// A nine-slice sprite keeps everything that varies inside its borders: corners, the raised lip at
// the bottom, the gloss at the top. Between the borders every row and every column is the same, so
// the stretched middle shows no seam. The borders are the catalog's.
#include "tools/spritegen/Drawings.h"

namespace spritegen {
namespace {

struct ButtonColours {
  Rgba light, base, dark, lip;
};

const ButtonColours kGreen{Hex(0x9BF06A), Hex(0x4FD14B), Hex(0x32A83A), Hex(0x1F7F2C)};
const ButtonColours kOrange{Hex(0xFFCB6B), Hex(0xFF9F2E), Hex(0xF0780F), Hex(0xB8530A)};
const ButtonColours kBlue{Hex(0x8FD3FF), Hex(0x3FA2FF), Hex(0x2A78E8), Hex(0x1B4FB0)};
const ButtonColours kGray{Hex(0xE2E5EA), Hex(0xB9BEC8), Hex(0x9AA0AD), Hex(0x6E7482)};

// A 192 x 128 button: shadow, a darker lip showing under the face, the face and its gloss.
// Borders: left 44, bottom 52, right 44, top 44.
void DrawButton(Canvas& c, const ButtonColours& colours) {
  c.FillSoft(RoundedRect({10.0f, 12.0f}, {182.0f, 124.0f}, 32.0f), Hex(0x0B1030, 0.3f), 4.0f);
  c.Fill(RoundedRect({8.0f, 10.0f}, {184.0f, 120.0f}, 34.0f), colours.lip);
  const Shape face = RoundedRect({8.0f, 8.0f}, {184.0f, 110.0f}, 34.0f);
  c.Fill(face, VerticalBands(8.0f, colours.light, 40.0f, 76.0f, colours.base, 110.0f, colours.dark));
  c.Fill(RoundedRect({22.0f, 14.0f}, {170.0f, 36.0f}, 11.0f), Hex(0xFFFFFF, 0.32f));
  c.Fill(Outline(face, 2.0f), Hex(0xFFFFFF, 0.25f));
}

// A 224 x 256 upgrade card: the face above, a dark price strip below with a round slot at its left
// for the coin icon.
void DrawUpgradeCard(Canvas& c, const ButtonColours& colours) {
  c.FillSoft(RoundedRect({14.0f, 26.0f}, {210.0f, 248.0f}, 40.0f), Hex(0x0B1030, 0.3f), 6.0f);
  c.Fill(RoundedRect({12.0f, 12.0f}, {212.0f, 244.0f}, 40.0f), colours.lip);
  c.Fill(RoundedRect({12.0f, 10.0f}, {212.0f, 230.0f}, 40.0f),
         LinearGradient({0.0f, 10.0f}, colours.light, {0.0f, 230.0f}, colours.dark));
  c.Fill(RoundedRect({30.0f, 18.0f}, {194.0f, 52.0f}, 16.0f), Hex(0xFFFFFF, 0.3f));
  c.Fill(RoundedRect({28.0f, 166.0f}, {196.0f, 214.0f}, 24.0f), Hex(0x101633, 0.28f));
  c.Fill(Circle({54.0f, 190.0f}, 19.0f), Hex(0x101633, 0.3f));
  c.Fill(Outline(Circle({54.0f, 190.0f}, 19.0f), 2.0f), Hex(0xFFFFFF, 0.35f));
}

void DrawDot(Canvas& c, Rgba top, Rgba bottom, Rgba shadow, bool checked) {
  const Vec2 o{32.0f, 30.0f};
  c.FillSoft(Circle(o + Vec2{0.0f, 3.0f}, 27.0f), shadow, 2.5f);
  c.Fill(Circle(o, 27.0f), LinearGradient({0.0f, 3.0f}, Hex(0xFFFFFF), {0.0f, 57.0f}, Hex(0xDDE3EE)));
  c.Fill(Circle(o, 21.5f), LinearGradient({0.0f, 9.0f}, top, {0.0f, 51.0f}, bottom));
  c.Fill(Intersect(Circle(o, 21.5f), Ellipse(o + Vec2{0.0f, -10.0f}, {15.0f, 8.0f})), Hex(0xFFFFFF, 0.4f));
  if (checked) {
    const Shape tick = Union({Capsule(o + Vec2{-10.0f, 1.0f}, o + Vec2{-3.0f, 8.0f}, 3.6f),
                              Capsule(o + Vec2{-3.0f, 8.0f}, o + Vec2{10.0f, -6.0f}, 3.6f)});
    c.Fill(Translate(tick, {0.0f, 1.5f}), Hex(0x1E7A2A, 0.6f));
    c.Fill(tick, Hex(0xFFFFFF));
  }
}

// A 128 x 128 panel. Borders: left 36, bottom 46, right 36, top 40 (the lip is at the bottom).
void DrawPanel(Canvas& c, Rgba face, Rgba lip, Rgba rim) {
  c.FillSoft(RoundedRect({8.0f, 10.0f}, {120.0f, 122.0f}, 28.0f), Hex(0x0B1030, 0.25f), 4.0f);
  c.Fill(RoundedRect({6.0f, 8.0f}, {122.0f, 118.0f}, 28.0f), lip);
  c.Fill(RoundedRect({6.0f, 6.0f}, {122.0f, 110.0f}, 28.0f), face);
  c.Fill(Outline(RoundedRect({6.0f, 6.0f}, {122.0f, 110.0f}, 28.0f), 3.0f), rim);
}

}  // namespace

void DrawDotGreen(Canvas& c) {
  DrawDot(c, Hex(0x8CF06C), Hex(0x1FA53A), Hex(0x0E4A1A, 0.35f), true);
}

void DrawDotGray(Canvas& c) {
  DrawDot(c, Hex(0xD3D8E0), Hex(0x959CAB), Hex(0x1C2033, 0.3f), false);
}

void DrawPanelRounded(Canvas& c) {
  DrawPanel(c, Hex(0xFFFFFF), Hex(0xCDD5E3), Hex(0xFFFFFF, 0.0f));
}

void DrawPanelDark(Canvas& c) {
  DrawPanel(c, Hex(0x1A2240, 0.88f), Hex(0x0C1128, 0.9f), Hex(0x6F7FB8, 0.45f));
}

void DrawButtonGreen(Canvas& c) {
  DrawButton(c, kGreen);
}

void DrawButtonOrange(Canvas& c) {
  DrawButton(c, kOrange);
}

void DrawButtonBlue(Canvas& c) {
  DrawButton(c, kBlue);
}

void DrawButtonGray(Canvas& c) {
  DrawButton(c, kGray);
}

void DrawButtonUpgradeOrange(Canvas& c) {
  DrawUpgradeCard(c, kOrange);
}

void DrawButtonUpgradeBlue(Canvas& c) {
  DrawUpgradeCard(c, kBlue);
}

void DrawButtonRestart(Canvas& c) {
  const Vec2 o{64.0f, 60.0f};
  c.FillSoft(Circle(o + Vec2{0.0f, 8.0f}, 54.0f), Hex(0x0B1030, 0.3f), 4.0f);
  c.Fill(Circle(o + Vec2{0.0f, 6.0f}, 56.0f), kOrange.lip);
  c.Fill(Circle(o, 55.0f), LinearGradient({0.0f, 5.0f}, kOrange.light, {0.0f, 115.0f}, kOrange.dark));
  c.Fill(Intersect(Circle(o, 55.0f), Ellipse(o + Vec2{0.0f, -30.0f}, {38.0f, 18.0f})), Hex(0xFFFFFF, 0.3f));
  // A round arrow turning clockwise, its head at the top left pointing into the gap.
  const float radius = 25.0f, thickness = 11.0f, endAngle = 320.0f;
  const float radians = endAngle * kPi / 180.0f;
  const Vec2 outward{std::sin(radians), -std::cos(radians)};
  const Vec2 along{std::cos(radians), std::sin(radians)};
  const Vec2 end = o + outward * radius;
  const Shape head = Offset(Polygon({end + along * 19.0f, end + outward * 17.0f - along * 4.0f,
                                     end - outward * 17.0f - along * 4.0f}),
                            2.0f);
  const Shape arrow = Union({Arc(o, radius, thickness, 40.0f, endAngle - 6.0f), head});
  c.Fill(Translate(arrow, {0.0f, 3.0f}), Hex(0x8A3A00, 0.45f));
  c.Fill(arrow, Hex(0xFFFFFF));
}

void DrawBadgeMax(Canvas& c) {
  const Shape pill = RoundedRect({4.0f, 4.0f}, {124.0f, 54.0f}, 25.0f);
  c.FillSoft(Translate(pill, {0.0f, 5.0f}), Hex(0x0B1030, 0.3f), 3.0f);
  c.Fill(Translate(pill, {0.0f, 4.0f}), Hex(0x9C1F48));
  c.Fill(pill, VerticalBands(4.0f, Hex(0xFF7A9C), 24.0f, 36.0f, Hex(0xF0386B), 54.0f, Hex(0xD62457)));
  c.Fill(RoundedRect({16.0f, 8.0f}, {112.0f, 20.0f}, 6.0f), Hex(0xFFFFFF, 0.3f));
}

void DrawLock(Canvas& c) {
  const Shape shackle =
      Union({Arc({64.0f, 50.0f}, 25.0f, 12.0f, 270.0f, 90.0f), Capsule({39.0f, 50.0f}, {39.0f, 66.0f}, 6.0f),
             Capsule({89.0f, 50.0f}, {89.0f, 66.0f}, 6.0f)});
  const Shape body = RoundedRect({24.0f, 60.0f}, {104.0f, 118.0f}, 15.0f);
  c.FillSoft(Translate(Offset(Union({shackle, body}), 4.0f), {0.0f, 5.0f}), Hex(0x0B1030, 0.3f), 3.0f);
  c.Fill(Offset(shackle, 4.0f), Hex(0x3A4258));
  c.Fill(shackle, LinearGradient({40.0f, 20.0f}, Hex(0xF2F5FA), {90.0f, 70.0f}, Hex(0x98A2B6)));
  c.Fill(Offset(body, 4.0f), Hex(0x9A5200));
  c.Fill(body, VerticalBands(60.0f, Hex(0xFFE16A), 64.0f, 64.0f, Hex(0xFFC632), 118.0f, Hex(0xF29400)));
  c.Fill(RoundedRect({32.0f, 66.0f}, {96.0f, 76.0f}, 5.0f), Hex(0xFFFFFF, 0.4f));
  const Shape keyhole = Union({Circle({64.0f, 84.0f}, 8.5f),
                               Polygon({{58.5f, 86.0f}, {69.5f, 86.0f}, {72.0f, 106.0f}, {56.0f, 106.0f}})});
  c.Fill(Offset(keyhole, 1.0f), Hex(0x6A3800));
}

}  // namespace spritegen
