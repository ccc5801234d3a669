#pragma once
// A framed panel of centred text lines over the 3D scene, placed in percent of the window so that
// it scales with it: the key prompt and the server address box.
#include <cstdint>
#include <string>
#include <vector>

namespace dl2 {

class ISurface;

struct TVorakFont {
    std::string Name = "Arial";
    uint32_t Color = 0;  // 0x00BBGGRR
    int Size = 8;        // nominal size: the drawn size follows the window width
};

class TVorakTextBox {
public:
    TVorakTextBox() = default;
    void SetBounds(int left, int top, int right, int bottom);
    void Draw(ISurface& surface) const;

    std::vector<std::string> Lines;
    int Left = 0, Top = 0, Right = 0, Bottom = 0;  // percent of the client width / height
    TVorakFont Font;
    uint32_t BorderColor = 0;
    uint32_t FillColor = 0;
};

}  // namespace dl2
