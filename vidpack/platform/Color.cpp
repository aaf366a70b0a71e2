#include <vidpack/platform/Color.h>
#include <vidpack/platform/Graphics.h>

#include <QGuiApplication>
#include <QPalette>

namespace vidpack {
namespace {

struct TSystemColor {
  TColor Color;
  QPalette::ColorRole Role;
  TColor WithoutPalette;
};

constexpr TSystemColor kSystemColors[] = {
    {clWindow, QPalette::Base, clWhite},
    {clWindowText, QPalette::WindowText, clBlack},
    {clHighlight, QPalette::Highlight, RGB(48, 140, 198)},
    {clHighlightText, QPalette::HighlightedText, clWhite},
    {clBtnFace, QPalette::Button, RGB(240, 240, 240)},
    {clBtnShadow, QPalette::Dark, RGB(160, 160, 160)},
    {clGrayText, QPalette::Dark, clGray},
    {clBtnText, QPalette::ButtonText, clBlack},
    {clBtnHighlight, QPalette::Light, clWhite},
    {cl3DDkShadow, QPalette::Shadow, RGB(105, 105, 105)},
    {cl3DLight, QPalette::Midlight, RGB(227, 227, 227)},
    {clInfoText, QPalette::ToolTipText, clBlack},
    {clInfoBk, QPalette::ToolTipBase, RGB(255, 255, 225)},
};

}  // namespace

TColor ColorToRGB(TColor color) {
  if (color <= clWhite) return color;
  for (const TSystemColor& system : kSystemColors) {
    if (system.Color != color) continue;
    if (!HasGuiApplication()) return system.WithoutPalette;
    return PixelToColor(QGuiApplication::palette().color(system.Role).rgb());
  }
  return color;
}

}  // namespace vidpack
