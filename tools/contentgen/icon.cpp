// The game's application icon: a fighter firing its lance across a patch of deep space, on a
// rounded square. Drawn once large and scaled down to the sizes desktops ask for.
#include <algorithm>

#include "contentgen.h"

namespace cg {

namespace {

constexpr int kMaster = 512;
constexpr int kSizes[] = {16, 24, 32, 48, 64, 128, 256};

// Coverage of a square with rounded corners, inset from the picture's edge.
Mask roundedSquare(int n, float inset, float radius) {
  Mask m(n, n);
  const int ss = 4;
  for (int y = 0; y < n; ++y)
    for (int x = 0; x < n; ++x) {
      float cover = 0;
      for (int sy = 0; sy < ss; ++sy)
        for (int sx = 0; sx < ss; ++sx) {
          const float px = x + (sx + 0.5f) / ss, py = y + (sy + 0.5f) / ss;
          const float lo = inset + radius, hi = n - inset - radius;
          const float dx = std::max({lo - px, 0.f, px - hi});
          const float dy = std::max({lo - py, 0.f, py - hi});
          if (px >= inset && px <= n - inset && py >= inset && py <= n - inset &&
              dx * dx + dy * dy <= radius * radius)
            cover += 1.f / (ss * ss);
        }
      m.at(x, y) = cover;
    }
  return m;
}

// Points of a shape drawn pointing up in unit coordinates, turned and placed on the picture.
std::vector<std::pair<float, float>> place(const std::vector<std::pair<float, float>>& pts, float cx,
                                           float cy, float scale, float angle) {
  std::vector<std::pair<float, float>> out;
  const float c = std::cos(angle), s = std::sin(angle);
  for (auto [x, y] : pts) out.push_back({cx + (x * c - y * s) * scale, cy + (x * s + y * c) * scale});
  return out;
}

// Area-weighted shrink of a picture and its coverage (colours weighted by coverage so that the
// transparent edge does not darken them).
void shrink(const Image& img, const Mask& alpha, int n, Image& outImg, Mask& outAlpha) {
  outImg = Image(n, n);
  outAlpha = Mask(n, n);
  const float f = float(img.w) / n;
  for (int y = 0; y < n; ++y)
    for (int x = 0; x < n; ++x) {
      Rgb sum;
      float a = 0, count = 0;
      for (int sy = int(y * f); sy < int((y + 1) * f); ++sy)
        for (int sx = int(x * f); sx < int((x + 1) * f); ++sx) {
          const float w = alpha.get(sx, sy);
          sum = sum + img.at(sx, sy) * w;
          a += w;
          count += 1;
        }
      outImg.at(x, y) = a > 0 ? sum * (1.f / a) : Rgb{};
      outAlpha.at(x, y) = count > 0 ? a / count : 0.f;
    }
}

void drawMaster(Image& img, Mask& alpha) {
  const int n = kMaster;
  img = Image(n, n);
  alpha = roundedSquare(n, 16.f, 92.f);

  // Deep space: a diagonal gradient with a faint nebula and stars.
  for (int y = 0; y < n; ++y)
    for (int x = 0; x < n; ++x) {
      const float t = (float(x) + float(n - y)) / (2.f * n);
      Rgb c = mix(hex(0x070a1e), hex(0x1a2466), t);
      const float neb = fbm(x / 90.f, y / 90.f, 77, 5);
      c = c + mix(hex(0x3a1450), hex(0x0f4a66), fbm(x / 60.f, y / 60.f, 91, 3)) *
                  (smoothstep(0.45f, 0.8f, neb) * 0.55f);
      img.at(x, y) = c;
    }
  Rng rng("icon-stars");
  for (int i = 0; i < 90; ++i) {
    const int x = int(rng.range(24, n - 24)), y = int(rng.range(24, n - 24));
    const float b = float(rng.range(0.35, 1.0));
    const int r = b > 0.9f ? 2 : 1;
    for (int dy = -r; dy <= r; ++dy)
      for (int dx = -r; dx <= r; ++dx)
        if (dx * dx + dy * dy <= r * r) img.at(x + dx, y + dy) = mix(img.at(x + dx, y + dy), hex(0xdfe8ff), b);
  }

  // The fighter flies towards the upper right.
  const float angle = 0.785f, cx = 222.f, cy = 298.f, scale = 168.f;
  const std::vector<std::pair<float, float>> hull = {
      {0.f, -1.f},    {0.16f, -0.4f}, {0.78f, 0.42f}, {0.74f, 0.62f}, {0.24f, 0.42f},
      {0.2f, 0.66f},  {-0.2f, 0.66f}, {-0.24f, 0.42f}, {-0.74f, 0.62f}, {-0.78f, 0.42f},
      {-0.16f, -0.4f}};
  const std::vector<std::pair<float, float>> shade = {
      {0.f, -1.f}, {0.16f, -0.4f}, {0.78f, 0.42f}, {0.74f, 0.62f}, {0.24f, 0.42f}, {0.2f, 0.66f}, {0.f, 0.66f}};
  const std::vector<std::pair<float, float>> cockpit = {
      {0.f, -0.6f}, {0.09f, -0.3f}, {0.f, -0.16f}, {-0.09f, -0.3f}};

  // The lance: a beam from the nose to the corner, under a wide glow.
  const auto nose = place({{0.f, -1.05f}}, cx, cy, scale, angle)[0];
  const float bx = std::cos(angle - 1.5708f), by = std::sin(angle - 1.5708f);
  const float px = -by, py = bx;
  auto beamShape = [&](float width) {
    return std::vector<std::pair<float, float>>{
        {nose.first + px * width, nose.second + py * width},
        {nose.first + bx * 400 + px * width * 0.6f, nose.second + by * 400 + py * width * 0.6f},
        {nose.first + bx * 400 - px * width * 0.6f, nose.second + by * 400 - py * width * 0.6f},
        {nose.first - px * width, nose.second - py * width}};
  };
  const Mask beam = polygonMask(n, n, beamShape(7.f));
  addGlow(img, beam, hex(0x2fd0ff), 18, 1.1f);
  composite(img, beam, hex(0xe8fbff));

  // Engine flames behind the two tail points.
  for (float side : {-0.12f, 0.12f}) {
    const auto tail = place({{side, 0.72f}}, cx, cy, scale, angle)[0];
    Mask flame(n, n);
    for (int y = 0; y < n; ++y)
      for (int x = 0; x < n; ++x) {
        const float dx = x - tail.first, dy = y - tail.second;
        flame.at(x, y) = clamp01(1.f - std::sqrt(dx * dx + dy * dy) / 22.f);
      }
    addGlow(img, flame, hex(0xff7a1a), 16, 1.6f);
    composite(img, flame, hex(0xfff0c0), 0, 0, 0.9f);
  }

  const Mask body = polygonMask(n, n, place(hull, cx, cy, scale, angle));
  Mask outline = body;
  blurMask(outline, 4);
  composite(img, outline, hex(0x02030a), 0, 0, 0.8f);
  composite(img, body, hex(0xd4dbe8));
  composite(img, polygonMask(n, n, place(shade, cx, cy, scale, angle)), hex(0x7d889e));
  const Mask glass = polygonMask(n, n, place(cockpit, cx, cy, scale, angle));
  addGlow(img, glass, hex(0x2fd0ff), 6, 0.5f);
  composite(img, glass, hex(0x1a6f9c));

  // A lighter rim gives the square an edge on dark panels.
  Mask inner = roundedSquare(n, 22.f, 86.f);
  Mask rim(n, n);
  for (size_t i = 0; i < rim.a.size(); ++i) rim.a[i] = clamp01(alpha.a[i] - inner.a[i]);
  composite(img, rim, hex(0x6f86d8), 0, 0, 0.7f);
}

}  // namespace

void makeIcons(Output& out) {
  Image master;
  Mask alpha;
  drawMaster(master, alpha);
  for (int n : kSizes) {
    Image img;
    Mask a;
    shrink(master, alpha, n, img, a);
    const std::string size = std::to_string(n) + "x" + std::to_string(n);
    out.write("\\Icons\\hicolor\\" + size + "\\apps\\driftlance2.png", encodePng(img, &a, 9));
  }
}

}  // namespace cg
