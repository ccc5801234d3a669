#include "game/menu/TextBox.h"

#include <algorithm>
#include <cmath>

#include "platform/RenderDevice.h"

namespace dl2 {

namespace {
// Halves go to the even neighbour, as the original rounding did.
int Nearest(double v) { return static_cast<int>(std::nearbyint(v)); }
}  // namespace

void TVorakTextBox::SetBounds(int left, int top, int right, int bottom) {
    Left = left;
    Top = top;
    Right = right;
    Bottom = bottom;
}

void TVorakTextBox::Draw(ISurface& surface) const {
    const double w = surface.Width(), h = surface.Height();
    const int left = Nearest(w * Left / 100), top = Nearest(h * Top / 100);
    const int right = Nearest(w * Right / 100), bottom = Nearest(h * Bottom / 100);
    ICanvas& c = surface.Canvas();
    c.SetBrushStyle(BrushStyle::Clear);
    c.SetFontName(Font.Name);
    c.SetFontBold(false);
    c.SetFontColor(Font.Color);
    c.SetFontSize(Nearest(w / 100 * Font.Size / 5));
    // Our font runs wider than the one the boxes were laid out for: a line that would be cut
    // at the frame makes the text a little smaller instead.
    auto widest = [&] {
        int m = 0;
        for (const auto& line : Lines) m = std::max(m, c.TextWidth(line));
        return m;
    };
    while (c.FontSize() > 1 && widest() > right - left - 8) c.SetFontSize(c.FontSize() - 1);
    c.SetPenColor(BorderColor);
    c.SetPenWidth(4);
    c.SetBrushStyle(BrushStyle::Solid);
    c.SetBrushColor(FillColor);
    c.Rectangle(left, top, right, bottom);
    c.SetPenWidth(1);
    const int size = c.FontSize();
    for (size_t i = 0; i < Lines.size(); ++i) {
        c.SetBrushStyle(BrushStyle::Clear);
        const int x = (left + right) / 2 - c.TextWidth(Lines[i]) / 2;
        const int y = top + 4 + Nearest(size * static_cast<double>(i) * 1.6);
        c.TextRect(left, top, right, bottom, x, y, Lines[i]);
    }
    c.SetBrushStyle(BrushStyle::Clear);
}

}  // namespace dl2
