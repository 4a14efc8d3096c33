#pragma once

#include <QString>

// What the card bodies compute from a clip's text.
namespace CardBodies {
// The text as rich text with the four word groups coloured and set semibold, in the theme's variant.
QString highlightedHtml(const QString& text, bool light);
// "RGB(10, 132, 255)" for a colour code; an 8-digit code's alpha is left out.
QString rgbComponents(const QString& code);
} // namespace CardBodies
