// Output folder, pictures, encoders, noise, shapes and text.
#include <SDL_ttf.h>
#include <jpeglib.h>
#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>

#include "contentgen.h"

namespace fs = std::filesystem;

namespace cg {

// ---------------------------------------------------------------- output

fs::path Output::resolve(const std::string& gamePath) const {
  // Converts a backslash game path into a path under root_. For example, "\Data\Maps\X.ini"
  // becomes root_/"Data/Maps/X.ini".
  std::string rel = gamePath;
  std::replace(rel.begin(), rel.end(), '\\', '/');
  while (!rel.empty() && rel.front() == '/') rel.erase(rel.begin());
  return root_ / rel;
}

// Creates any missing folders, then truncates and writes the file. Failure is thrown if the
// folder, the open or the final flush fails, and gamePath is recorded in written_ only after a
// successful write.
void Output::write(const std::string& gamePath, const std::string& bytes) {
  fs::path p = resolve(gamePath);
  std::error_code ec;
  fs::create_directories(p.parent_path(), ec);
  if (ec) throw Failure("cannot create folder " + p.parent_path().string() + ": " + ec.message());
  std::ofstream f(p, std::ios::binary | std::ios::trunc);
  if (!f) throw Failure("cannot write " + p.string());
  f.write(bytes.data(), std::streamsize(bytes.size()));
  // Errors while flushing buffered data only appear on close, so the stream is checked again
  // afterwards.
  f.close();
  if (!f) throw Failure("cannot write " + p.string());
  written_.push_back(gamePath);
}

// An existing file is kept but still recorded in written_. If exists reports an error through ec,
// it returns false, so the file is written.
void Output::writeOnce(const std::string& gamePath, const std::string& bytes) {
  std::error_code ec;
  if (fs::exists(resolve(gamePath), ec)) {
    written_.push_back(gamePath);
    return;
  }
  write(gamePath, bytes);
}

void Output::copyFile(const std::string& gamePath, const fs::path& source) {
  // The whole source is read into memory and then passed to write, so the same folder creation and
  // error checks apply.
  std::ifstream in(source, std::ios::binary);
  if (!in) throw Failure("missing package file " + source.string());
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  write(gamePath, bytes);
}

// ---------------------------------------------------------------- randomness

uint64_t hashName(const std::string& s) {
  uint64_t h = 1469598103934665603ull;  // FNV-1a
  for (unsigned char c : s) h = (h ^ c) * 1099511628211ull;
  return h;
}
// The seed is the hash of the name, so equal names give equal starting states.
Rng::Rng(const std::string& name) : s_(hashName(name)) {}

// ---------------------------------------------------------------- pictures

Rgb Image::sample(float u, float v) const {
  // The −0.5 aligns samples with texel centres, so u = (i + 0.5) / w lands exactly on texel i. For
  // example, with w = 4 and u = 0.95, x is 3.3, which blends texel 3 with the wrapped texel 0 at
  // weight 0.3.
  float x = u * w - 0.5f, y = v * h - 0.5f;
  int x0 = int(std::floor(x)), y0 = int(std::floor(y));
  float fx = x - x0, fy = y - y0;
  auto px_ = [&](int xx, int yy) {
    // The double modulo wraps negative indices too, so with w = 4, −1 becomes 3. This makes the
    // picture repeat seamlessly.
    xx = ((xx % w) + w) % w;
    yy = ((yy % h) + h) % h;
    return at(xx, yy);
  };
  return mix(mix(px_(x0, y0), px_(x0 + 1, y0), fx), mix(px_(x0, y0 + 1), px_(x0 + 1, y0 + 1), fx), fy);
}

void Image::flipVertical() {
  // Only the top half is walked, pairing row y with row h − 1 − y. In odd heights the middle row
  // stays in place.
  for (int y = 0; y < h / 2; ++y)
    for (int x = 0; x < w; ++x) std::swap(at(x, y), at(x, h - 1 - y));
}

// Clamps to [0, 1] and then rounds, so 0.5 gives 127.5, which becomes 128.
static uint8_t to8(float v) { return uint8_t(std::lround(clamp01(v) * 255.f)); }

std::string encodeJpeg(const Image& img, int quality) {
  jpeg_compress_struct c;
  jpeg_error_mgr err;
  c.err = jpeg_std_error(&err);
  jpeg_create_compress(&c);
  unsigned char* buf = nullptr;
  unsigned long size = 0;
  // jpeg_mem_dest allocates buf and sets size when compression finishes. buf has to be freed by
  // this code.
  jpeg_mem_dest(&c, &buf, &size);
  c.image_width = JDIMENSION(img.w);
  c.image_height = JDIMENSION(img.h);
  c.input_components = 3;
  c.in_color_space = JCS_RGB;
  jpeg_set_defaults(&c);
  jpeg_set_quality(&c, quality, TRUE);
  c.dct_method = JDCT_ISLOW;
  jpeg_start_compress(&c, TRUE);
  // One 8-bit RGB row is reused for each scanline, and libjpeg asks for the rows in order through
  // next_scanline.
  std::vector<uint8_t> row(size_t(img.w) * 3);
  while (c.next_scanline < c.image_height) {
    int y = int(c.next_scanline);
    for (int x = 0; x < img.w; ++x) {
      const Rgb& p = img.at(x, y);
      row[x * 3] = to8(p.r);
      row[x * 3 + 1] = to8(p.g);
      row[x * 3 + 2] = to8(p.b);
    }
    JSAMPROW r = row.data();
    jpeg_write_scanlines(&c, &r, 1);
  }
  jpeg_finish_compress(&c);
  // The bytes are copied out before buf is freed.
  std::string out(reinterpret_cast<char*>(buf), size);
  jpeg_destroy_compress(&c);
  free(buf);
  return out;
}

// Writes values little-endian, as the BMP header expects.
static void put16(std::string& s, uint32_t v) {
  s += char(v & 255);
  s += char((v >> 8) & 255);
}
static void put32(std::string& s, uint32_t v) {
  put16(s, v & 0xFFFF);
  put16(s, v >> 16);
}

std::string encodeBmp(const Image& img) {
  // Each row is padded to a multiple of four bytes. For example, w = 5 gives 15 bytes, which is
  // padded to 16.
  const uint32_t stride = (uint32_t(img.w) * 3 + 3) & ~3u;
  const uint32_t dataSize = stride * uint32_t(img.h);
  std::string s;
  s += "BM";
  // The file size is the 54-byte header (14 file bytes plus 40 info bytes) plus the pixel data.
  put32(s, 54 + dataSize);
  put32(s, 0);
  put32(s, 54);
  put32(s, 40);  // BITMAPINFOHEADER
  put32(s, uint32_t(img.w));
  put32(s, uint32_t(img.h));  // positive: rows stored bottom-up
  put16(s, 1);
  put16(s, 24);
  put32(s, 0);  // BI_RGB
  put32(s, dataSize);
  put32(s, 2835);
  put32(s, 2835);
  put32(s, 0);
  put32(s, 0);
  // Rows are written from last to first to match the positive height. Pixels are stored in blue,
  // green, red order, and each row is zero-padded to stride.
  for (int y = img.h - 1; y >= 0; --y) {
    size_t start = s.size();
    for (int x = 0; x < img.w; ++x) {
      const Rgb& p = img.at(x, y);
      s += char(to8(p.b));
      s += char(to8(p.g));
      s += char(to8(p.r));
    }
    while (s.size() - start < stride) s += char(0);
  }
  return s;
}

// The length is big-endian and counts only the data bytes. The CRC covers the type and the data
// but not the length.
static void pngChunk(std::string& out, const char* type, const std::string& data) {
  std::string td = std::string(type, 4) + data;
  uint32_t len = uint32_t(data.size());
  for (int i = 3; i >= 0; --i) out += char((len >> (i * 8)) & 255);
  out += td;
  uint32_t crc = uint32_t(crc32(0, reinterpret_cast<const Bytef*>(td.data()), uInt(td.size())));
  for (int i = 3; i >= 0; --i) out += char((crc >> (i * 8)) & 255);
}

std::string encodePng(const Image& img, const Mask* alpha, int level) {
  const int channels = alpha ? 4 : 3;
  std::string raw;
  raw.reserve(size_t(img.w * channels + 1) * img.h);
  // Each scanline starts with filter byte 0, so rows are stored unfiltered. Rows carry 3 channels,
  // or 4 when alpha is given.
  for (int y = 0; y < img.h; ++y) {
    raw += char(0);
    for (int x = 0; x < img.w; ++x) {
      const Rgb& p = img.at(x, y);
      raw += char(to8(p.r));
      raw += char(to8(p.g));
      raw += char(to8(p.b));
      if (alpha) raw += char(to8(alpha->get(x, y)));
    }
  }
  uLongf cap = compressBound(uLong(raw.size()));
  std::string z(cap, '\0');
  // cap starts at the worst-case bound, and compress2 shrinks it to the real compressed length
  // used by the resize.
  compress2(reinterpret_cast<Bytef*>(z.data()), &cap, reinterpret_cast<const Bytef*>(raw.data()), uLong(raw.size()), level);
  z.resize(cap);
  std::string out = "\x89PNG\r\n\x1a\n";
  std::string ihdr;
  for (uint32_t v : {uint32_t(img.w), uint32_t(img.h)})
    for (int i = 3; i >= 0; --i) ihdr += char((v >> (i * 8)) & 255);
  ihdr += char(8);                  // bit depth
  ihdr += char(alpha ? 6 : 2);      // RGBA or RGB
  // These three zero bytes set the compression, filter and interlace methods to their default
  // values.
  ihdr += std::string(3, '\0');
  pngChunk(out, "IHDR", ihdr);
  pngChunk(out, "IDAT", z);
  pngChunk(out, "IEND", "");
  return out;
}

// ---------------------------------------------------------------- noise

static inline uint32_t hash3(int x, int y, int z, uint32_t seed) {
  uint32_t h = seed * 0x27d4eb2du ^ uint32_t(x) * 0x85ebca6bu ^ uint32_t(y) * 0xc2b2ae35u ^ uint32_t(z) * 0x165667b1u;
  h ^= h >> 15;
  h *= 0x2c1b3c6du;
  h ^= h >> 12;
  h *= 0x297a2d39u;
  h ^= h >> 15;
  return h;
}
// The low 24 bits are scaled to [0, 1]. 24 bits fit a float's mantissa exactly.
static inline float lat(int x, int y, int z, uint32_t seed) { return (hash3(x, y, z, seed) & 0xFFFFFF) / float(0xFFFFFF); }
// The quintic 6t⁵ − 15t⁴ + 10t³ has zero first and second derivatives at 0 and 1, so cell borders
// do not show.
static inline float fade(float t) { return t * t * t * (t * (t * 6 - 15) + 10); }

// Blends the four surrounding lattice values with faded weights. When px or py is positive,
// lattice coordinates wrap with that period. For example, with px = 4 and x = 3.5, x1 is 4, which
// wraps to 0, so the right edge matches the left.
float valueNoise(float x, float y, uint32_t seed, int px, int py) {
  int x0 = int(std::floor(x)), y0 = int(std::floor(y));
  float fx = fade(x - x0), fy = fade(y - y0);
  int x1 = x0 + 1, y1 = y0 + 1;
  if (px > 0) {
    x0 = ((x0 % px) + px) % px;
    x1 = ((x1 % px) + px) % px;
  }
  if (py > 0) {
    y0 = ((y0 % py) + py) % py;
    y1 = ((y1 % py) + py) % py;
  }
  float a = lat(x0, y0, 0, seed), b = lat(x1, y0, 0, seed), c = lat(x0, y1, 0, seed), d = lat(x1, y1, 0, seed);
  // The expression is lerp(lerp(a, b, fx), lerp(c, d, fx), fy).
  return (a + (b - a) * fx) + ((c + (d - c) * fx) - (a + (b - a) * fx)) * fy;
}

// Each octave doubles the frequency and multiplies the amplitude by gain. The sum is divided by
// the total amplitude to stay in [0, 1]; with 3 octaves and gain 0.5, norm is 1.75.
float fbm(float x, float y, uint32_t seed, int octaves, int px, int py, float gain) {
  float sum = 0, amp = 1, norm = 0;
  for (int i = 0; i < octaves; ++i) {
    // Each octave offsets the seed so the octaves draw different lattices.
    sum += amp * valueNoise(x, y, seed + uint32_t(i) * 101u, px, py);
    norm += amp;
    amp *= gain;
    x *= 2;
    y *= 2;
    // Periods double along with the coordinates, so each octave still tiles over the same area. A
    // zero period stays zero and never wraps.
    px *= 2;
    py *= 2;
  }
  return sum / norm;
}

// This is the same blend in three dimensions, trilinear and without wrapping.
float valueNoise3(float x, float y, float z, uint32_t seed) {
  int x0 = int(std::floor(x)), y0 = int(std::floor(y)), z0 = int(std::floor(z));
  float fx = fade(x - x0), fy = fade(y - y0), fz = fade(z - z0);
  auto l = [&](int a, int b, int c) { return lat(x0 + a, y0 + b, z0 + c, seed); };
  auto lx = [&](int b, int c) { return l(0, b, c) + (l(1, b, c) - l(0, b, c)) * fx; };
  float y0v = lx(0, 0) + (lx(1, 0) - lx(0, 0)) * fy;
  float y1v = lx(0, 1) + (lx(1, 1) - lx(0, 1)) * fy;
  return y0v + (y1v - y0v) * fz;
}

// The gain is fixed at 0.5, and seeds are offset by 131 per octave.
float fbm3(float x, float y, float z, uint32_t seed, int octaves) {
  float sum = 0, amp = 1, norm = 0;
  for (int i = 0; i < octaves; ++i) {
    sum += amp * valueNoise3(x, y, z, seed + uint32_t(i) * 131u);
    norm += amp;
    amp *= 0.5f;
    x *= 2;
    y *= 2;
    z *= 2;
  }
  return sum / norm;
}

float smoothstep(float e0, float e1, float x) {
  // For example, smoothstep(0.45, 0.8, 0.625) gives t = 0.5, which returns 0.5.
  float t = clamp01((x - e0) / (e1 - e0));
  return t * t * (3 - 2 * t);
}

// ---------------------------------------------------------------- shapes

Mask polygonMask(int w, int h, const std::vector<std::pair<float, float>>& pts) {
  // 4x4 supersampled even-odd fill.
  Mask m(w, h);
  // Each pixel row is cut into four sub-rows and each pixel into four sub-columns. Every covered
  // sample adds 1/16, so a fully covered pixel reaches 1.
  const int ss = 4;
  for (int y = 0; y < h; ++y)
    for (int sy = 0; sy < ss; ++sy) {
      float py = y + (sy + 0.5f) / ss;
      std::vector<float> xs;
      for (size_t i = 0; i < pts.size(); ++i) {
        auto a = pts[i], b = pts[(i + 1) % pts.size()];
        // The half-open test counts a vertex on the scanline only once and skips horizontal edges,
        // so the division never meets a zero height.
        if ((a.second <= py) != (b.second <= py)) xs.push_back(a.first + (py - a.second) / (b.second - a.second) * (b.first - a.first));
      }
      std::sort(xs.begin(), xs.end());
      // Sorted crossings pair up as enter and leave, and the span between each pair is filled.
      // Spans are clipped to the left and right of the mask.
      for (size_t i = 0; i + 1 < xs.size(); i += 2)
        for (int x = std::max(0, int(xs[i])); x < w && x <= int(xs[i + 1]); ++x)
          for (int sx = 0; sx < ss; ++sx) {
            float px = x + (sx + 0.5f) / ss;
            if (px >= xs[i] && px < xs[i + 1]) m.at(x, y) += 1.f / (ss * ss);
          }
    }
  return m;
}

// Each pass runs a horizontal then a vertical running-sum box of width 2r + 1 and reads samples
// through get. A radius of zero or less leaves the mask unchanged.
void blurMask(Mask& m, int r) {
  if (r <= 0) return;
  for (int pass = 0; pass < 2; ++pass) {  // two box passes approximate a gaussian
    Mask t(m.w, m.h);
    for (int y = 0; y < m.h; ++y) {
      float acc = 0;
      for (int x = -r; x <= r; ++x) acc += m.get(x, y);
      for (int x = 0; x < m.w; ++x) {
        t.at(x, y) = acc / (2 * r + 1);
        // The window slides by adding the sample that enters it and removing the one that leaves.
        acc += m.get(x + r + 1, y) - m.get(x - r, y);
      }
    }
    for (int x = 0; x < m.w; ++x) {
      float acc = 0;
      for (int y = -r; y <= r; ++y) acc += t.get(x, y);
      for (int y = 0; y < m.h; ++y) {
        m.at(x, y) = acc / (2 * r + 1);
        acc += t.get(x, y + r + 1) - t.get(x, y - r);
      }
    }
  }
}

// The mask is placed at (ox, oy), and pixels outside the image are skipped. Each pixel moves
// towards colour by coverage times opacity.
void composite(Image& img, const Mask& m, Rgb colour, int ox, int oy, float opacity) {
  for (int y = 0; y < m.h; ++y)
    for (int x = 0; x < m.w; ++x) {
      int X = x + ox, Y = y + oy;
      if (X < 0 || Y < 0 || X >= img.w || Y >= img.h) continue;
      float a = m.a[size_t(y) * m.w + x] * opacity;
      if (a > 0) img.at(X, Y) = mix(img.at(X, Y), colour, a);
    }
}

void addGlow(Image& img, const Mask& src, Rgb colour, int radius, float strength, int ox, int oy) {
  // Padding of 2 × radius on every side lets the blur spread past src's edges instead of being cut
  // off.
  Mask g(src.w + 4 * radius, src.h + 4 * radius);
  for (int y = 0; y < src.h; ++y)
    for (int x = 0; x < src.w; ++x) g.at(x + 2 * radius, y + 2 * radius) = src.a[size_t(y) * src.w + x];
  blurMask(g, radius);
  for (int y = 0; y < g.h; ++y)
    for (int x = 0; x < g.w; ++x) {
      int X = x + ox - 2 * radius, Y = y + oy - 2 * radius;
      if (X < 0 || Y < 0 || X >= img.w || Y >= img.h) continue;
      // The glow is added rather than mixed, so channels can exceed 1 until to8 clamps them at
      // encoding.
      img.at(X, Y) = img.at(X, Y) + colour * (g.at(x, y) * strength);
    }
}

// ---------------------------------------------------------------- text

const FontFiles& fonts() {
  // The paths are built once on first call and then shared by checkFonts, copyFonts and any caller
  // of textMask.
  static const FontFiles f = {
      "/usr/share/fonts/opentype/ferrite-core/FerriteCoreDX-Regular.otf",
      "/usr/share/fonts/opentype/ferrite-core/FerriteCoreDX-Black.otf",
      "/usr/share/fonts/truetype/liberation/LiberationSans-Regular.ttf",
      "/usr/share/fonts/truetype/liberation/LiberationSans-Bold.ttf",
      "/usr/share/fonts/truetype/liberation/LiberationMono-Regular.ttf",
      "/usr/share/fonts/truetype/liberation/LiberationMono-Bold.ttf",
      "/usr/share/doc/fonts-ferrite-core/copyright",
  };
  return f;
}

// Throws on the first missing file, naming the package that provides it.
void checkFonts() {
  const FontFiles& f = fonts();
  for (const std::string* p : {&f.display, &f.displayBold, &f.displayLicence})
    if (!fs::exists(*p)) throw Failure("missing package file " + *p + " (install the Debian package fonts-ferrite-core)");
  for (const std::string* p : {&f.sans, &f.sansBold, &f.mono, &f.monoBold})
    if (!fs::exists(*p)) throw Failure("missing package file " + *p + " (install the Debian package fonts-liberation)");
}

Mask textMask(const std::string& fontFile, int pt, const std::string& text) {
  // Fonts are cached by file and point size and stay open for the rest of the program.
  static std::map<std::pair<std::string, int>, TTF_Font*> cache;
  // The font library is started on first use.
  if (!TTF_WasInit() && TTF_Init() != 0) throw Failure(std::string("SDL2_ttf: ") + TTF_GetError());
  auto key = std::make_pair(fontFile, pt);
  TTF_Font* font = cache[key];
  if (!font) {
    font = TTF_OpenFont(fontFile.c_str(), pt);
    if (!font) throw Failure("cannot open font " + fontFile + ": " + TTF_GetError());
    cache[key] = font;
  }
  SDL_Color white{255, 255, 255, 255};
  // The text is rendered in white and only its alpha is kept as coverage.
  SDL_Surface* s = TTF_RenderUTF8_Blended(font, text.c_str(), white);
  if (!s) throw Failure(std::string("text rendering failed: ") + TTF_GetError());
  Mask m(s->w, s->h);
  SDL_LockSurface(s);
  for (int y = 0; y < s->h; ++y) {
    // Rows are addressed by pitch because a row can be wider than w pixels.
    const uint32_t* row = reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(s->pixels) + y * s->pitch);
    for (int x = 0; x < s->w; ++x) {
      uint8_t r, g, b, a;
      // SDL_GetRGBA unpacks each pixel according to the surface's own format.
      SDL_GetRGBA(row[x], s->format, &r, &g, &b, &a);
      m.at(x, y) = a / 255.f;
    }
  }
  SDL_UnlockSurface(s);
  SDL_FreeSurface(s);
  return m;
}

}  // namespace cg
