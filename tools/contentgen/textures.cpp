// Every picture the game loads. Particle and HUD pictures are drawn additively by the game,
// so their background is pure black; mesh skins and backgrounds are ordinary pictures.
#include <algorithm>
#include <functional>

#include "contentgen.h"

namespace cg {

static constexpr float kPi = 3.14159265358979f;

// The first texture with exactly this path, or null. The pointer points into the textures vector,
// so adding more textures may invalidate it.
const Image* Catalogue::texture(const std::string& path) const {
  for (const auto& [p, img] : textures)
    if (p == path) return &img;
  return nullptr;
}

namespace {

using Shader = std::function<Rgb(float, float)>;

// Fills a picture from a function of the centred coordinates x, y in [-1, 1].
Image shade(int w, int h, const Shader& f) {
  // Pixel centres map into (−1, 1): in a 128-pixel picture, pixel 0 gives −0.992 and pixel 127
  // gives 0.992.
  Image img(w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) img.at(x, y) = f((x + 0.5f) / w * 2 - 1, (y + 0.5f) / h * 2 - 1);
  return img;
}

// Brings a sprite to exact black at its border so no square edge shows when drawn additively.
void vignette(Image& img, float start = 0.8f) {
  for (int y = 0; y < img.h; ++y)
    for (int x = 0; x < img.w; ++x) {
      float dx = (x + 0.5f) / img.w * 2 - 1, dy = (y + 0.5f) / img.h * 2 - 1;
      // Two factors are multiplied: a radial one that falls from start to r = 1, and one from the
      // distance e to the nearest border, so corners and edges both end in black.
      float r = std::sqrt(dx * dx + dy * dy);
      float e = std::min(1 - std::fabs(dx), 1 - std::fabs(dy));
      float k = (1 - smoothstep(start, 1.f, r)) * smoothstep(0.02f, 0.1f, e);
      img.at(x, y) = img.at(x, y) * k;
    }
}

Rgb ramp(const std::vector<std::pair<float, Rgb>>& stops, float t) {
  // Stops must be non-empty and in ascending order; t outside their range takes the end colour,
  // and t in between mixes linearly, e.g. halfway between stops at 0.2 and 0.55 at t = 0.375.
  if (t <= stops.front().first) return stops.front().second;
  for (size_t i = 0; i + 1 < stops.size(); ++i)
    if (t <= stops[i + 1].first)
      return mix(stops[i].second, stops[i + 1].second, (t - stops[i].first) / (stops[i + 1].first - stops[i].first));
  return stops.back().second;
}

// ---------------------------------------------------------------- particles

Image glowSprite(Rgb halo, Rgb core, float coreSharp, float haloSharp, float rays) {
  Image img = shade(128, 128, [&](float x, float y) {
    float r2 = x * x + y * y;
    // A sharp core Gaussian plus a wider halo at 55%; rays > 0 adds a cross along both axes, thin
    // across each arm and long along it.
    Rgb c = core * std::exp(-r2 * coreSharp) + halo * (0.55f * std::exp(-r2 * haloSharp));
    if (rays > 0) {
      float ray = std::exp(-std::fabs(x) * 40) * std::exp(-std::fabs(y) * 3) +
                  std::exp(-std::fabs(y) * 40) * std::exp(-std::fabs(x) * 3);
      c = c + mix(halo, core, 0.5f) * (ray * rays);
    }
    return c;
  });
  vignette(img);
  return img;
}

Image fireball(uint32_t seed) {
  Image img = shade(128, 128, [&](float x, float y) {
    float r = std::sqrt(x * x + y * y);
    float n = fbm(x * 3 + 7, y * 3 + 3, seed, 5);
    float billow = fbm(x * 6, y * 6, seed + 5, 3);
    // Heat falls with the radius and is broken up by noise; it can exceed 1, and ramp clamps it at
    // the last stop.
    float heat = clamp01(1.15f - r * 1.25f + (n - 0.5f) * 0.9f) * (0.75f + 0.5f * billow);
    return ramp({{0.f, {0, 0, 0}},
                 {0.2f, hex(0x3a0800)},
                 {0.45f, hex(0xb83a08)},
                 {0.7f, hex(0xff9a2a)},
                 {0.9f, hex(0xffe6a0)},
                 {1.1f, {1, 1, 1}}},
                heat);
  });
  vignette(img, 0.7f);
  return img;
}

Image flame(Rgb outer, Rgb inner, uint32_t seed) {
  Image img = shade(128, 128, [&](float x, float y) {
    float n = fbm(x * 4, y * 4, seed, 4);
    // x counts 1.3 times as much as y, so the flame is taller than wide; the core's decay is over
    // four times steeper than the body's.
    float r2 = x * x * 1.3f + y * y;
    float body = std::exp(-r2 * 3.2f) * (0.75f + 0.5f * n);
    float core = std::exp(-r2 * 14);
    return outer * body + inner * core;
  });
  vignette(img, 0.75f);
  return img;
}

Image shieldBubble(Rgb colour) {
  Image img = shade(128, 128, [&](float x, float y) {
    float r = std::sqrt(x * x + y * y);
    // A bright rim at r = 0.8, a fill that grows outward and stops at 0.82, and a thin white
    // highlight on the rim.
    float rim = std::exp(-std::pow((r - 0.8f) / 0.07f, 2.f));
    float fill = 0.22f * smoothstep(0.f, 0.8f, r) * (r < 0.82f ? 1.f : 0.f);
    // Faint hexagonal cells inside the bubble.
    float a = x * 9, b = y * 9;
    // The + 100 keeps fmod's argument positive, since fmod returns negative values for negative
    // input and the cell lines would shift.
    float hx = std::fabs(std::fmod(a + 100.f, 1.f) - 0.5f), hy = std::fabs(std::fmod(b + a * 0.5f + 100.f, 1.f) - 0.5f);
    float cells = (hx > 0.44f || hy > 0.44f) ? 0.25f * smoothstep(0.3f, 0.8f, r) * (r < 0.8f ? 1.f : 0.f) : 0.f;
    return colour * (rim + fill + cells) + Rgb{1, 1, 1} * (0.5f * std::exp(-std::pow((r - 0.8f) / 0.025f, 2.f)));
  });
  vignette(img, 0.9f);
  return img;
}

Image lightning() {
  Image img(128, 128);
  Rng rng("lightning");
  Mask bolt(128, 128);
  // Two jagged strokes left to right by midpoint displacement.
  for (int strand = 0; strand < 3; ++strand) {
    std::vector<float> ys(65, 64.f);
    // Held in a std::function so the lambda can call itself; each level halves the span and
    // shrinks the swing to 55%.
    std::function<void(int, int, float)> split = [&](int a, int b, float amp) {
      if (b - a < 2) return;
      int m = (a + b) / 2;
      ys[m] = (ys[a] + ys[b]) / 2 + float(rng.range(-amp, amp));
      split(a, m, amp * 0.55f);
      split(m, b, amp * 0.55f);
    };
    ys[0] = 64 + float(rng.range(-6, 6));
    ys[64] = 64 + float(rng.range(-6, 6));
    split(0, 64, strand == 0 ? 34.f : 22.f);
    float width = strand == 0 ? 1.6f : 0.8f;
    for (int x = 0; x < 128; ++x) {
      // 65 samples cover 128 columns, one every 2 px and linearly interpolated; i is capped at 63
      // so i + 1 stays within the array.
      float t = x / 2.f;
      int i = std::min(63, int(t));
      float yc = ys[i] + (ys[i + 1] - ys[i]) * (t - i);
      float taper = smoothstep(4.f, 24.f, float(x)) * smoothstep(124.f, 104.f, float(x));
      for (int y = 0; y < 128; ++y)
        bolt.at(x, y) = std::max(bolt.at(x, y), taper * clamp01(width + 0.5f - std::fabs(y - yc)));
    }
  }
  composite(img, bolt, {0.9f, 0.95f, 1.f});
  addGlow(img, bolt, {0.35f, 0.55f, 1.f}, 5, 2.2f);
  vignette(img, 0.85f);
  return img;
}

// Bolts lie along the picture's width: the game stretches them along the shot's heading.
Image bolt(Rgb colour, float thickness) {
  Image img = shade(128, 64, [&](float x, float y) {
    // Dividing y by the thickness narrows the glow across the bolt: at thickness 0.4, y = 0.4
    // counts as y = 1.
    float d = x * x * 1.2f + y * y / (thickness * thickness);
    return colour * std::exp(-d * 2.2f) + Rgb{1, 1, 1} * std::exp(-d * 9.f);
  });
  vignette(img, 0.85f);
  return img;
}

Image beam() {
  Image img = shade(256, 32, [&](float x, float y) {
    // A narrow white core inside a wider halo, rippled along the length and fading over the outer
    // 15% at each end.
    float core = std::exp(-y * y * 60), halo = std::exp(-y * y * 6);
    float ripple = 0.85f + 0.15f * std::sin(x * 40);
    float ends = smoothstep(1.f, 0.85f, std::fabs(x));
    return (Rgb{0.25f, 0.75f, 1.f} * (halo * ripple) + Rgb{1, 1, 1} * core) * ends;
  });
  return img;
}

// ---------------------------------------------------------------- text pictures

Image logo() {
  Image img(512, 256);
  const FontFiles& f = fonts();
  Mask word = textMask(f.displayBold, 84, "DRIFTLANCE");
  // If the word is wider than 480 px it is redrawn at a proportionally smaller size: a width of
  // 600 gives 84·480/600 = 67 (integer division).
  if (word.w > 480) word = textMask(f.displayBold, 84 * 480 / word.w, "DRIFTLANCE");
  int wx = (512 - word.w) / 2, wy = 92 - word.h / 2;
  addGlow(img, word, {0.1f, 0.35f, 1.f}, 10, 1.6f, wx, wy);
  // Vertical gradient fill: white at the top, cyan, then deep blue.
  for (int y = 0; y < word.h; ++y)
    for (int x = 0; x < word.w; ++x) {
      // Each letter pixel mixes from the glow toward the gradient by its coverage, so anti-aliased
      // edges blend in.
      float a = word.get(x, y);
      if (a <= 0) continue;
      float t = float(y) / word.h;
      Rgb c = ramp({{0.2f, {1, 1, 1}}, {0.55f, hex(0x7fe8ff)}, {0.9f, hex(0x2a6cff)}}, t);
      Rgb& p = img.at(x + wx, y + wy);
      p = mix(p, c, a);
    }
  // The lance: a thin bright streak under the word, brightest where the "2" sits.
  Mask lance(512, 256);
  for (int x = 20; x < 492; ++x) {
    float t = (x - 20) / 472.f;
    // Thickness peaks at 3 px mid-way and falls to about 0.6 at the ends, centred on row 172.
    float th = 0.6f + 2.4f * std::exp(-std::pow((t - 0.5f) / 0.22f, 2.f));
    for (int y = 150; y < 200; ++y) lance.at(x, y) = clamp01(th - std::fabs(y - 172.f) + 0.5f);
  }
  addGlow(img, lance, {1.f, 0.45f, 0.1f}, 6, 1.5f);
  composite(img, lance, {1.f, 0.9f, 0.7f});
  Mask two = textMask(f.displayBold, 92, "2");
  // The digit is centred at x = 256, y = 190, over the lance.
  int tx = 256 - two.w / 2, ty = 190 - two.h / 2;
  addGlow(img, two, {1.f, 0.35f, 0.05f}, 9, 2.0f, tx, ty);
  // A blurred copy laid down in black at 80% darkens a border round the digit, so it stands out
  // from the lance and its glow.
  Mask hole = two;
  blurMask(hole, 2);
  composite(img, hole, {0, 0, 0}, tx, ty, 0.8f);
  for (int y = 0; y < two.h; ++y)
    for (int x = 0; x < two.w; ++x) {
      float a = two.get(x, y);
      if (a <= 0) continue;
      Rgb c = ramp({{0.2f, hex(0xfff2c0)}, {0.6f, hex(0xffa030)}, {0.95f, hex(0xff4a10)}}, float(y) / two.h);
      Rgb& p = img.at(x + tx, y + ty);
      p = mix(p, c, a);
    }
  // Glows added on top can exceed 1; clamping here keeps values in range before encoding.
  for (Rgb& p : img.px) p = {clamp01(p.r), clamp01(p.g), clamp01(p.b)};
  return img;
}

// ---------------------------------------------------------------- icons

using Pts = std::vector<std::pair<float, float>>;
// Shapes are drawn in roughly −1..1 units; this scales them to pixels and moves them to a centre.
Pts scaled(const Pts& p, float s, float ox, float oy) {
  Pts r;
  for (auto [x, y] : p) r.push_back({x * s + ox, y * s + oy});
  return r;
}
const Pts kCross = {{-0.3f, -0.8f}, {0.3f, -0.8f}, {0.3f, -0.3f}, {0.8f, -0.3f}, {0.8f, 0.3f}, {0.3f, 0.3f},
                    {0.3f, 0.8f},   {-0.3f, 0.8f}, {-0.3f, 0.3f}, {-0.8f, 0.3f}, {-0.8f, -0.3f}, {-0.3f, -0.3f}};
// Down the right side from the top-right corner to the point at (0, 0.9), then back up the left
// side, so the outline closes on itself.
Pts shieldShape() {
  // Flat top, straight shoulders, then a rounded taper to the point.
  Pts p = {{-0.75f, -0.8f}, {0.75f, -0.8f}};
  for (int i = 0; i <= 12; ++i) {
    float t = i / 12.f;
    p.push_back({0.75f * (1 - t * t), -0.8f + 1.7f * t});
  }
  for (int i = 12; i >= 0; --i) {
    float t = i / 12.f;
    p.push_back({-0.75f * (1 - t * t), -0.8f + 1.7f * t});
  }
  return p;
}
const Pts kShip = {{0, -0.9f},     {0.2f, -0.35f}, {0.25f, 0.05f}, {0.85f, 0.55f}, {0.85f, 0.75f},
                   {0.25f, 0.55f}, {0.18f, 0.8f},  {-0.18f, 0.8f}, {-0.25f, 0.55f}, {-0.85f, 0.75f},
                   {-0.85f, 0.55f}, {-0.25f, 0.05f}, {-0.2f, -0.35f}};
// 2 × points corners alternate outer r1 (even i) and inner r0, starting straight up because y
// grows downward; star(5, ...) has 10 corners.
Pts star(int points, float r0, float r1) {
  Pts p;
  for (int i = 0; i < points * 2; ++i) {
    float a = kPi * i / points - kPi / 2, r = (i % 2) ? r0 : r1;
    p.push_back({r * std::cos(a), r * std::sin(a)});
  }
  return p;
}

Image hudIcon(const Pts& shape, Rgb fill, Rgb glow) {
  Image img(64, 64);
  // The shape spans ±24 px about the centre; a smaller copy (±15 px, 2 px higher), blurred and
  // laid in white at 45%, adds a highlight.
  Mask m = polygonMask(64, 64, scaled(shape, 24, 32, 32));
  addGlow(img, m, glow, 3, 1.2f);
  composite(img, m, fill);
  Mask inner = polygonMask(64, 64, scaled(shape, 15, 32, 30));
  blurMask(inner, 2);
  composite(img, inner, {1, 1, 1}, 0, 0, 0.45f);
  for (Rgb& p : img.px) p = {clamp01(p.r), clamp01(p.g), clamp01(p.b)};
  return img;
}

Image powerupTile(Rgb base, Rgb rim, const Pts& shape, Rgb symbol, const std::string& label) {
  Image img = shade(128, 128, [&](float x, float y) {
    float e = std::max(std::fabs(x), std::fabs(y));
    float bevel = smoothstep(0.78f, 0.9f, e) * (1 - smoothstep(0.97f, 1.f, e));
    // Brightest at the top-left (x + y = −2 gives the full base colour) and darkest at the
    // bottom-right (45%); the bevel ring is measured by the larger of |x|, |y|.
    Rgb c = mix(base * 0.45f, base, 0.5f - 0.5f * (x + y) * 0.5f);
    return mix(c, rim, bevel * 0.9f);
  });
  // With a label the symbol moves up 8 px, leaving room for the text centred at y = 110.
  Mask m = polygonMask(128, 128, scaled(shape, 40, 64, label.empty() ? 64.f : 56.f));
  Mask shadow = m;
  blurMask(shadow, 3);
  composite(img, shadow, {0, 0, 0}, 3, 3, 0.6f);
  addGlow(img, m, symbol, 4, 0.6f);
  composite(img, m, symbol);
  if (!label.empty()) {
    Mask t = textMask(fonts().displayBold, 22, label);
    composite(img, t, {1, 1, 1}, 64 - t.w / 2, 110 - t.h / 2);
  }
  for (Rgb& p : img.px) p = {clamp01(p.r), clamp01(p.g), clamp01(p.b)};
  return img;
}

// ---------------------------------------------------------------- surfaces

struct Palette {
  // Per-level colours: rock shades, an accent, a glow, and two nebula tints for the background.
  Rgb dark, mid, light, accent, glow, nebulaA, nebulaB;
};

// Any id not listed, including the "VoidStation" used by loading(), gets the last palette.
Palette palette(const std::string& id) {
  if (id == "KesslerBelt")
    return {hex(0x2a2119), hex(0x6b5a48), hex(0xa8967e), hex(0xc86a2a), hex(0xff9a3a), hex(0x2a5cc8), hex(0xb05ad8)};
  if (id == "CryoDrift")
    return {hex(0x1c2d3c), hex(0x6f95b0), hex(0xd8eef8), hex(0x40c8e8), hex(0x7ff4ff), hex(0x1aa0a8), hex(0x3050d0)};
  if (id == "EmberReach")
    return {hex(0x140c0a), hex(0x3a2a26), hex(0x6e5a50), hex(0xff5010), hex(0xffb030), hex(0xd03010), hex(0x802090)};
  return {hex(0x16121e), hex(0x45405a), hex(0x8a86a0), hex(0xa040ff), hex(0x60e0ff), hex(0x6020c0), hex(0x1060c0)};
}

// Rock skins wrap around (u repeats) because rocks are mapped spherically.
Image rockSkin(const Palette& p, uint32_t seed, bool cracks) {
  return shade(256, 256, [&](float x, float y) {
    float u = (x + 1) / 2, v = (y + 1) / 2;
    float n = fbm(u * 8, v * 8, seed, 6, 8, 8);
    float fine = fbm(u * 32, v * 32, seed + 3, 3, 32, 32);
    // Noise above about 0.62 marks spots that darken the rock by up to 35%.
    float spots = smoothstep(0.62f, 0.7f, fbm(u * 12, v * 12, seed + 7, 3, 12, 12));
    Rgb c = ramp({{0.25f, p.dark}, {0.55f, p.mid}, {0.8f, p.light}}, n * 0.85f + fine * 0.3f);
    c = c * (1 - 0.35f * spots);
    if (cracks) {
      // Cracks follow where the noise crosses 0.5: near that value rid is near 0, and the glow
      // colour is mixed in at up to 90%.
      float rid = std::fabs(fbm(u * 6, v * 6, seed + 11, 4, 6, 6) - 0.5f);
      float crack = 1 - smoothstep(0.0f, 0.03f, rid);
      c = mix(c, p.glow, crack * 0.9f);
    }
    return c;
  });
}

Image mineSkin(const Palette& p, uint32_t seed) {
  // Rows 0..0.75 cover the ball, the bottom quarter the spikes.
  return shade(256, 256, [&](float x, float y) {
    float u = (x + 1) / 2, v = (y + 1) / 2;
    // The bottom quarter shades along v and is ridged around u by sin(u · 60).
    if (v > 0.75f) {
      float t = (v - 0.75f) / 0.25f;
      return mix(hex(0xe8e8f0), hex(0x505060), t) * (0.8f + 0.2f * std::sin(u * 60));
    }
    float n = fbm(u * 16, v * 16, seed, 4, 16, 16);
    Rgb c = mix(hex(0x22252c), hex(0x4a4f5a), n);
    // A grid of 12 panels round by 6 down the ball, with dark seams; the band at the ball's middle
    // alternates light segments, 8 round, with a trim stripe either side.
    float pu = std::fmod(u * 12, 1.f), pv = std::fmod(v / 0.75f * 6, 1.f);
    if (pu < 0.04f || pv < 0.05f) c = c * 0.45f;
    float band = std::fabs(v / 0.75f - 0.5f);
    if (band < 0.05f) {
      float blink = std::fmod(u * 8, 1.f) < 0.5f ? 1.f : 0.35f;
      c = mix(hex(0x181818), hex(0xff2a10), blink);
    }
    if (band < 0.07f && band >= 0.05f) c = hex(0xd8c020);
    (void)p;
    return c;
  });
}

Image ufoSkin(const Palette& p, uint32_t seed) {
  return shade(256, 256, [&](float x, float y) {
    float u = (x + 1) / 2, v = (y + 1) / 2;
    float n = fbm(u * 24, v * 24, seed, 3, 24, 24);
    // Bands by v, tested in order, so each test assumes the earlier ones failed: dome, rim, upper
    // hull with its lamp ring at 0.43, light band, dark underside, pulsing ring, bottom.
    if (v < 0.205f) {  // glass dome
      float t = v / 0.205f;
      Rgb c = mix(hex(0xd0ffff), mix(p.accent, hex(0x102040), 0.4f), t);
      float hl = std::exp(-std::pow((std::fmod(u * 2, 1.f) - 0.3f) / 0.06f, 2.f)) * (1 - t);
      return c + Rgb{1, 1, 1} * hl * 0.5f;
    }
    if (v < 0.256f) return hex(0xc8ccd8) * (0.85f + 0.15f * n);
    Rgb metal = mix(hex(0x5a6070), hex(0x9aa0b0), n);
    if (std::fmod(u * 14, 1.f) < 0.03f) metal = metal * 0.5f;
    if (v < 0.483f) {
      float ringPos = std::fabs(v - 0.43f);
      if (ringPos < 0.018f) {
        // 24 lamps round the ring, alternating the palette glow and plain white by k's parity.
        int k = int(u * 24);
        float lamp = std::exp(-std::pow((std::fmod(u * 24, 1.f) - 0.5f) / 0.2f, 2.f));
        return mix(metal * 0.4f, (k % 2) ? p.glow : hex(0xffffff), lamp);
      }
      return metal;
    }
    if (v < 0.544f) return hex(0xe0e4f0) * (0.9f + 0.1f * n);
    if (v < 0.79f) return metal * 0.55f;
    if (v < 0.853f) return mix(p.accent, p.glow, 0.5f + 0.5f * std::sin(u * kPi * 24));
    return hex(0x202228) * (0.8f + 0.4f * n);
  });
}

Image starfield(int size, const Palette& p, uint32_t seed, float nebula) {
  Image img = shade(size, size, [&](float x, float y) {
    // wx and wy warp the lookups for the two cloud layers; nebula scales both, so 0 leaves only
    // stars and the faint base colour.
    float wx = fbm(x * 1.5f + 3, y * 1.5f, seed + 1, 4) - 0.5f, wy = fbm(x * 1.5f, y * 1.5f + 9, seed + 2, 4) - 0.5f;
    float n = fbm(x * 2 + wx * 2.5f, y * 2 + wy * 2.5f, seed, 6);
    float n2 = fbm(x * 3 - wy * 2, y * 3 + wx * 2, seed + 9, 5);
    float cloud = smoothstep(0.42f, 0.8f, n) * nebula;
    float cloud2 = smoothstep(0.5f, 0.85f, n2) * nebula;
    float dust = smoothstep(0.55f, 0.75f, fbm(x * 5, y * 5, seed + 4, 4));
    Rgb c = p.nebulaA * (cloud * 0.9f) + p.nebulaB * (cloud2 * 0.7f);
    c = c * (1 - 0.6f * dust * cloud);
    return c + Rgb{0.01f, 0.01f, 0.025f};
  });
  Rng rng(uint64_t(seed) * 31 + 5);
  // One star per 220 pixels: 4766 at size 1024, 1191 at 512.
  int count = size * size / 220;
  for (int i = 0; i < count; ++i) {
    float sx = float(rng.range(0, size)), sy = float(rng.range(0, size));
    // The uniform value cubed makes most stars faint; brightness spans 0.08..1.28, and stars above
    // 0.8 get the wider 2.5 radius. The three tints fall in a 30/50/20 split.
    float b = float(std::pow(rng.uniform(), 3.0)) * 1.2f + 0.08f;
    float tint = float(rng.uniform());
    Rgb col = tint < 0.3f ? hex(0xbcd4ff) : tint < 0.8f ? hex(0xffffff) : hex(0xffe0b0);
    float rad = b > 0.8f ? 2.5f : 1.2f;
    // Each star adds a Gaussian over a 9 × 9 pixel patch, clipped at the picture's edges.
    for (int dy = -4; dy <= 4; ++dy)
      for (int dx = -4; dx <= 4; ++dx) {
        int X = int(sx) + dx, Y = int(sy) + dy;
        if (X < 0 || Y < 0 || X >= size || Y >= size) continue;
        float d2 = (X + 0.5f - sx) * (X + 0.5f - sx) + (Y + 0.5f - sy) * (Y + 0.5f - sy);
        img.at(X, Y) = img.at(X, Y) + col * (b * std::exp(-d2 / (rad * 0.5f)));
      }
  }
  for (Rgb& q : img.px) q = {clamp01(q.r), clamp01(q.g), clamp01(q.b)};
  return img;
}

Image planet(const std::string& kind, const Palette& p, uint32_t seed) {
  return shade(512, 256, [&](float x, float y) {
    float u = (x + 1) / 2, v = (y + 1) / 2;
    // The kinds are gas, ice, sun and hull; any other kind is drawn as the moon.
    if (kind == "gas") {
      float warp = fbm(u * 8, v * 8, seed, 5, 8, 8) - 0.5f;
      // sin(v · 38) makes about six band cycles from top to bottom, bent by the warp; the storm is
      // an oval centred at u = 0.3, v = 0.62.
      float band = std::sin((v + warp * 0.08f) * 38) * 0.5f + 0.5f;
      float storm = std::exp(-(std::pow((u - 0.3f) / 0.05f, 2.f) + std::pow((v - 0.62f) / 0.035f, 2.f)));
      Rgb c = ramp({{0.f, hex(0x8a4a24)}, {0.5f, hex(0xd89a5a)}, {1.f, hex(0xf2dcb0)}}, band * 0.8f + warp);
      return mix(c, hex(0xc03a20), storm * 0.8f);
    }
    if (kind == "ice") {
      float n = fbm(u * 10, v * 10, seed, 6, 10, 10);
      float crack = 1 - smoothstep(0.f, 0.025f, std::fabs(fbm(u * 7, v * 7, seed + 5, 4, 7, 7) - 0.5f));
      Rgb c = ramp({{0.3f, hex(0x4a7ab0)}, {0.6f, hex(0xb8e0f4)}, {0.8f, hex(0xffffff)}}, n);
      return mix(c, hex(0x1a4a80), crack * 0.7f);
    }
    if (kind == "sun") {
      float n = fbm(u * 24, v * 24, seed, 5, 24, 24);
      return ramp({{0.3f, hex(0xd04008)}, {0.55f, hex(0xff9a20)}, {0.8f, hex(0xffee90)}}, n);
    }
    if (kind == "hull") {
      float n = fbm(u * 16, v * 16, seed, 3, 16, 16);
      Rgb c = mix(hex(0x4a4858), hex(0x8a889a), n);
      float pu = std::fmod(u * 24, 1.f), pv = std::fmod(v * 8, 1.f);
      if (pu < 0.04f || pv < 0.06f) c = c * 0.5f;
      // Panels are 24 by 8; lights sit across the middle of each panel row, lit for 40% of each
      // 1/48 step in u.
      if (std::fabs(pv - 0.5f) < 0.06f && std::fmod(u * 48, 1.f) < 0.4f) c = p.glow;
      return c;
    }
    // moon: grey with craters
    float n = fbm(u * 12, v * 12, seed, 6, 12, 12);
    float cr = smoothstep(0.6f, 0.66f, fbm(u * 20, v * 20, seed + 3, 2, 20, 20));
    Rgb c = ramp({{0.3f, p.dark}, {0.6f, p.mid}, {0.85f, p.light}}, n);
    return c * (1 - 0.35f * cr);
  });
}

// Additive overlays: black is see-through, so they fade to black at their borders.
Image overlay(const std::string& kind, const Palette& p, uint32_t seed) {
  Image img = shade(256, 256, [&](float x, float y) {
    float u = (x + 1) / 2, v = (y + 1) / 2;
    // Zero at all four borders, rising over the outer quarter; ring fades only along v and ignores
    // it.
    float edge = smoothstep(0.f, 0.25f, u) * smoothstep(1.f, 0.75f, u) * smoothstep(0.f, 0.25f, v) *
                 smoothstep(1.f, 0.75f, v);
    if (kind == "ring") {
      float b = 0.5f + 0.5f * std::sin(v * 60 + std::sin(v * 13) * 3);
      // A dark gap near v = 0.5..0.6 splits the ring in two.
      float gap = smoothstep(0.46f, 0.5f, v) * smoothstep(0.6f, 0.56f, v);
      float fade = smoothstep(0.f, 0.1f, v) * smoothstep(1.f, 0.9f, v);
      return mix(p.light, p.accent, 0.4f) * (b * (1 - gap) * fade * 0.8f);
    }
    if (kind == "haze") {
      float n = fbm(u * 4, v * 4, seed, 6);
      return mix(p.mid, p.accent, 0.5f) * (smoothstep(0.4f, 0.8f, n) * edge * 0.9f);
    }
    if (kind == "aurora") {
      // Curtains are a sine across u bent by noise and cubed to sharpen them, limited to a band of
      // heights.
      float curtain = std::pow(0.5f + 0.5f * std::sin(u * 22 + fbm(u * 3, v, seed, 3) * 9), 3.f);
      float height = smoothstep(0.05f, 0.35f, v) * smoothstep(1.f, 0.55f, v);
      return mix(hex(0x30ff90), hex(0x40a0ff), v) * (curtain * height * edge * 1.2f);
    }
    if (kind == "corona") {
      float r = std::sqrt(x * x + y * y);
      float a = std::atan2(y, x);
      // Corona uses the centred x, y, so its glow and noisy streaks radiate from the middle.
      float streak = 0.6f + 0.4f * fbm(a * 6 + 20, r * 2, seed, 3);
      float g = std::exp(-r * r * 4) * streak + std::exp(-r * r * 14) * 0.6f;
      return ramp({{0.f, {0, 0, 0}}, {0.3f, hex(0xa02000)}, {0.7f, hex(0xff8a20)}, {1.f, hex(0xffe8a0)}}, g) * edge;
    }
    if (kind == "glow") {
      float b = std::exp(-std::pow((v - 0.5f) / 0.16f, 2.f));
      // A horizontal band at v = 0.5 cut into 12 segments, each bright for 80% of its length.
      float seg = 0.6f + 0.4f * (std::fmod(u * 12, 1.f) < 0.8f ? 1.f : 0.f);
      return p.glow * (b * seg);
    }
    // energy field: faint hex lattice lines
    float a = u * 14, b = v * 14;
    // Three line families at 60 degrees apart (0.866 is about sin 60°); the largest distance is
    // near 0.5 on a line of any family, and the Gaussian below peaks there.
    float l1 = std::fabs(std::fmod(a + 100.f, 1.f) - 0.5f), l2 = std::fabs(std::fmod(a * 0.5f + b * 0.866f + 100.f, 1.f) - 0.5f),
          l3 = std::fabs(std::fmod(-a * 0.5f + b * 0.866f + 100.f, 1.f) - 0.5f);
    float line = std::exp(-std::pow((0.5f - std::max({l1, l2, l3})) / 0.03f, 2.f));
    float n = fbm(u * 3, v * 3, seed, 4);
    return mix(p.accent, p.glow, n) * (line * edge * (0.15f + 0.4f * n));
  });
  return img;
}

// ---------------------------------------------------------------- weapons and ships

Image rocketSkin(bool nuke) {
  // Lathe mapping: u runs round the body, v from nose (0) to tail (0.8); fins use 0.8..1.
  return shade(128, 128, [&](float x, float y) {
    float u = (x + 1) / 2, v = (y + 1) / 2;
    // v above 0.8 is the fins: diagonal stripes for the nuke, one solid colour otherwise.
    if (v > 0.8f) return nuke ? ((std::fmod(u * 10 + v * 10, 1.f) < 0.5f) ? hex(0x202020) : hex(0xf0c010)) : hex(0x901818);
    if (nuke) {
      if (v < 0.18f) return hex(0xf8d020);
      float stripe = std::fmod(u * 8 + v * 6, 1.f) < 0.5f ? 1.f : 0.f;
      if (std::fabs(v - 0.35f) < 0.06f) return stripe ? hex(0x181818) : hex(0xf0c010);
      // Three-bladed hazard sign in repeated cells round the body.
      float cu = std::fmod(u * 4, 1.f) - 0.5f, cv = (v - 0.58f) / 0.25f;
      float r = std::sqrt(cu * cu * 4 + cv * cv);
      float ang = std::atan2(cv, cu * 2);
      bool blade = r > 0.18f && r < 0.7f && std::fmod(ang + 2 * kPi + kPi / 6, 2 * kPi / 3) < kPi / 3;
      if (r < 0.13f || blade) return hex(0x141414);
      return hex(0x6a7030) * 0.9f + hex(0xf0c010) * (r < 0.8f ? 0.45f : 0.1f);
    }
    if (v < 0.2f) return hex(0xd02020);
    if (std::fabs(v - 0.3f) < 0.025f || std::fabs(v - 0.7f) < 0.025f) return hex(0x202020);
    Rgb c = mix(hex(0xe8e8ec), hex(0xb0b4bc), v);
    if (std::fabs(std::fmod(u * 2, 1.f) - 0.5f) < 0.08f) c = hex(0xd03030);
    return c;
  });
}

struct SkinColours {
  Rgb base, accent, stripe;
};
// Ship names not listed get the last set of colours.
SkinColours skinColours(const std::string& ship) {
  if (ship == "Arrow") return {hex(0xd8dce4), hex(0x2a64d8), hex(0xf0b020)};
  if (ship == "Hornet") return {hex(0xf0c020), hex(0x202428), hex(0xf0f0f0)};
  if (ship == "Warhammer") return {hex(0x5a6a48), hex(0xb04020), hex(0xd8d0b0)};
  if (ship == "Wraith") return {hex(0x2a2e38), hex(0x30e090), hex(0x909aa8)};
  return {hex(0x6a3aa8), hex(0x20c8e0), hex(0xe8e0ff)};
}

Image shipSkin(const std::string& ship, uint32_t seed) {
  SkinColours k = skinColours(ship);
  return shade(256, 256, [&](float x, float y) {
    // Each texel is placed in model units, so the markings below are sized in the model's own
    // coordinates.
    float mx = x * kSkinHalfWidth, my = y * kSkinHalfLength;  // model coordinates of this texel
    float n = fbm(x * 6 + 3, y * 6, seed, 4);
    Rgb c = k.base * (0.82f + 0.3f * n);
    // Panels 38 wide by 46 long, with alternate columns shifted by half a panel (19) like
    // brickwork; the + 400 keeps fmod's argument positive.
    float px = std::fmod(std::fabs(mx) + 400.f, 38.f), py = std::fmod(my + 400.f + (int(std::fabs(mx) / 38) % 2) * 19, 46.f);
    if (px < 1.6f || py < 1.6f) c = c * 0.6f;
    // Spine stripes and wing markings.
    if (std::fabs(mx) < 9 && my > -160 && my < 150) c = k.accent;
    if (std::fabs(std::fabs(mx) - 15) < 3 && my > -120 && my < 140) c = k.stripe;
    // The chevron is a V where my = 0.55·|mx| + 20, 9 units either side, drawn only outside |mx| =
    // 45.
    float chevron = std::fabs(my - (std::fabs(mx) * 0.55f + 20));
    if (std::fabs(mx) > 45 && chevron < 9) c = k.accent;
    if (std::fabs(mx) > 120) c = mix(c, k.stripe, 0.85f);
    // Engine soot at the tail.
    if (my > 110) c = c * (1 - 0.5f * smoothstep(110.f, 170.f, my));
    // Canopy glass.
    float cw = canopyHalfWidth(ship, my);
    // A half-width of 0.5 or less means there is no canopy at this length.
    if (cw > 0.5f && std::fabs(mx) < cw) {
      float t = std::fabs(mx) / cw;
      c = mix(hex(0x9ae8ff), hex(0x0a1a40), 0.35f + 0.65f * t);
      if (std::fabs(mx + cw * 0.35f) < cw * 0.12f) c = c + Rgb{0.4f, 0.45f, 0.5f};
    }
    return Rgb{clamp01(c.r), clamp01(c.g), clamp01(c.b)};
  });
}

Image checker() {
  return shade(256, 256, [](float x, float y) {
    // An 8 × 8 checker with a grid of 16 lines per side drawn in a third colour on top.
    int cx = int((x + 1) * 4), cy = int((y + 1) * 4);
    Rgb c = ((cx + cy) % 2) ? hex(0xd0d0d0) : hex(0x707070);
    float gx = std::fabs(std::fmod((x + 1) * 16, 1.f) - 0.5f), gy = std::fabs(std::fmod((y + 1) * 16, 1.f) - 0.5f);
    if (gx > 0.46f || gy > 0.46f) c = hex(0xff40c0);
    return c;
  });
}

Image floorPlates() {
  return shade(256, 256, [](float x, float y) {
    // Four by four plates, with dark seams and a bright rivet near each plate's corner at (0.1,
    // 0.1).
    float u = (x + 1) * 2, v = (y + 1) * 2;
    float fu = std::fmod(u, 1.f), fv = std::fmod(v, 1.f);
    float n = fbm(x * 8, y * 8, 77, 4);
    Rgb c = mix(hex(0x50545c), hex(0x80848c), n);
    if (fu < 0.03f || fv < 0.03f) c = hex(0x202226);
    float rx = std::fabs(fu - 0.1f), ry = std::fabs(fv - 0.1f);
    if (rx < 0.025f && ry < 0.025f) c = hex(0xb0b4bc);
    return c;
  });
}

Image loading() {
  Palette p = palette("VoidStation");
  Image img = starfield(512, p, 4242, 0.8f);
  Mask t = textMask(fonts().displayBold, 46, "LOADING");
  int tx = 256 - t.w / 2, ty = 300 - t.h / 2;
  addGlow(img, t, {0.2f, 0.5f, 1.f}, 8, 1.4f, tx, ty);
  composite(img, t, {1, 1, 1}, tx, ty);
  Mask sub = textMask(fonts().display, 20, "PREPARING SECTOR");
  composite(img, sub, hex(0x9ad8ff), 256 - sub.w / 2, 350 - sub.h / 2);
  for (Rgb& q : img.px) q = {clamp01(q.r), clamp01(q.g), clamp01(q.b)};
  return img;
}

}  // namespace

void makeTextures(Output& out, Catalogue& cat, const std::vector<LevelInfo>& levels, const std::vector<ShipInfo>& ships) {
  // Paths ending in ".dib" are written as BMP and all others as JPEG at quality 92; each picture
  // is also kept in the catalogue, in call order, for lookups and the contact sheet.
  auto put = [&](const std::string& path, Image img) {
    bool dib = path.size() > 4 && path.substr(path.size() - 4) == ".dib";
    out.write(path, dib ? encodeBmp(img) : encodeJpeg(img, 92));
    cat.textures.emplace_back(path, std::move(img));
  };
  const std::string P = "\\Textures\\Particle\\", W = "\\Textures\\Weapons\\", H = "\\Textures\\HUD\\",
                    U = "\\Textures\\Powerups\\";
  // Particles.
  put(P + "Lightmap.jpg", glowSprite({1, 1, 1}, {1, 1, 1}, 5, 2.5f, 0));
  put(P + "Flare.dib", glowSprite(hex(0xffc080), {1, 1, 1}, 40, 6, 0.5f));
  put(P + "Explosion.dib", fireball(11));
  put(P + "eye_blue.jpg", glowSprite(hex(0x3a7aff), {1, 1, 1}, 18, 3.5f, 0.25f));
  put(P + "Fire.dib", flame(hex(0xff7a18), hex(0xfff0a0), 21));
  put(P + "Fire_Blue.dib", flame(hex(0x2a7aff), hex(0xd0f0ff), 22));
  put(P + "Fire_Green.dib", flame(hex(0x20e060), hex(0xe0ffe0), 23));
  put(P + "Fire_Violet.dib", flame(hex(0xa040ff), hex(0xffd0ff), 24));
  put(P + "Flare_Blue.dib", glowSprite(hex(0x60a0ff), {1, 1, 1}, 40, 6, 0.5f));
  put(P + "Flare_Green.dib", glowSprite(hex(0x60ff90), {1, 1, 1}, 40, 6, 0.5f));
  put(P + "Flare_Violet.dib", glowSprite(hex(0xc070ff), {1, 1, 1}, 40, 6, 0.5f));
  put(P + "Shield.jpg", shieldBubble(hex(0x40b0ff)));
  put(P + "Shield_Red.jpg", shieldBubble(hex(0xff3020)));
  put(P + "Lightning.jpg", lightning());
  // Shots.
  put(W + "Laser.jpg", bolt(hex(0xff3a20), 0.4f));
  put(W + "UfoLaser.jpg", bolt(hex(0x40ff30), 0.4f));
  put(W + "Plasma.jpg", bolt(hex(0x6a50ff), 0.9f));
  put(W + "IonBeam.jpg", beam());
  put(W + "Rocket.jpg", rocketSkin(false));
  put(W + "Nuke.jpg", rocketSkin(true));
  // Menu and HUD.
  put("\\Textures\\Logo.jpg", logo());
  put(H + "Health.jpg", hudIcon(kCross, hex(0xff3030), hex(0xff2010)));
  put(H + "Ship.jpg", hudIcon(kShip, hex(0x50ff70), hex(0x20c040)));
  put(H + "Shield.jpg", hudIcon(shieldShape(), hex(0x40c0ff), hex(0x2070ff)));
  // Power-ups.
  put(U + "Weapon.jpg", powerupTile(hex(0xc86a10), hex(0xffc040), star(8, 0.35f, 0.9f), hex(0xfff0a0), "ARMS"));
  put(U + "Shield.jpg", powerupTile(hex(0x1a5ab0), hex(0x60d0ff), shieldShape(), hex(0x9ae4ff), ""));
  put(U + "Health.jpg", powerupTile(hex(0xd8d8d8), hex(0xff4040), kCross, hex(0xe01818), ""));
  put(U + "Life.jpg", powerupTile(hex(0x1a8a30), hex(0x80ff90), kShip, hex(0xe0ffe0), "1UP"));
  put(U + "Berzerk.jpg", powerupTile(hex(0x8a0a0a), hex(0xff5020), star(5, 0.4f, 0.95f), hex(0xffd020), "RAGE"));
  // Generic surfaces.
  Palette grey{hex(0x2a2a2c), hex(0x66666a), hex(0xa8a8ac), hex(0x909090), hex(0xffffff), {}, {}};
  put("\\Textures\\Default.jpg", rockSkin(grey, 5, false));
  put("\\Default.jpg", rockSkin(grey, 6, false));
  put("\\Textures\\Test.jpg", checker());
  put("\\Textures\\Floor.jpg", floorPlates());
  put("\\Textures\\Loading.jpg", loading());
  // Levels.
  for (const LevelInfo& L : levels) {
    Palette p = palette(L.id);
    // The seed comes from the level id; the offsets +1 to +6 give each of that level's pictures
    // different noise.
    uint32_t s = uint32_t(hashName(L.id));
    std::string t = "\\Textures\\Levels\\" + L.id + "\\";
    // Only EmberReach and CryoDrift get glowing cracks on their rock skins.
    put(L.rockTex, rockSkin(p, s, L.id == "EmberReach" || L.id == "CryoDrift"));
    put(L.mineTex, mineSkin(p, s + 1));
    put(L.ufoTex, ufoSkin(p, s + 2));
    put(L.background, starfield(1024, p, s + 3, 1.f));
    if (L.id == "KesslerBelt") {
      put(t + "Planet.jpg", planet("gas", p, s + 4));
      put(t + "Ring.jpg", overlay("ring", p, s + 5));
      put(t + "Haze.jpg", overlay("haze", p, s + 6));
    } else if (L.id == "CryoDrift") {
      put(t + "Planet.jpg", planet("ice", p, s + 4));
      put(t + "Moon.jpg", planet("moon", p, s + 5));
      put(t + "Aurora.jpg", overlay("aurora", p, s + 6));
    } else if (L.id == "EmberReach") {
      put(t + "Sun.jpg", planet("sun", p, s + 4));
      put(t + "Corona.jpg", overlay("corona", p, s + 5));
      put(t + "Moon.jpg", planet("moon", p, s + 6));
    } else {
      put(t + "Hull.jpg", planet("hull", p, s + 4));
      put(t + "Glow.jpg", overlay("glow", p, s + 5));
      put(t + "Field.jpg", overlay("field", p, s + 6));
    }
  }
  // Each ship skin is seeded from a hash of the ship's name.
  for (const ShipInfo& sh : ships) put(sh.skin, shipSkin(sh.name, uint32_t(hashName(sh.name))));
}

// Exposes logo() so movie.cpp can build its frames from the same picture as Logo.jpg.
Image introLogo() { return logo(); }

}  // namespace cg
