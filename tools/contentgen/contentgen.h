// Default game content generator: shared types.
#pragma once

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

namespace cg {

// ---------------------------------------------------------------- errors, output

struct Failure : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// Maps game paths ("\Textures\Logo.jpg") below the output folder and writes files.
class Output {
 public:
  explicit Output(std::filesystem::path root) : root_(std::move(root)) {}
  std::filesystem::path resolve(const std::string& gamePath) const;
  void write(const std::string& gamePath, const std::string& bytes);
  // For files the game itself changes (settings, scores): an existing one is the player's and stays.
  void writeOnce(const std::string& gamePath, const std::string& bytes);
  void copyFile(const std::string& gamePath, const std::filesystem::path& source);
  const std::filesystem::path& root() const { return root_; }
  const std::vector<std::string>& written() const { return written_; }

 private:
  std::filesystem::path root_;
  std::vector<std::string> written_;
};

// ---------------------------------------------------------------- randomness

// splitmix64: every asset seeds its own generator from its name, so adding an
// asset never changes the bytes of another one.
class Rng {
 public:
  explicit Rng(uint64_t seed) : s_(seed) {}
  explicit Rng(const std::string& name);
  uint64_t next() {
    uint64_t z = (s_ += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
  double uniform() { return (next() >> 11) * (1.0 / 9007199254740992.0); }
  double range(double a, double b) { return a + (b - a) * uniform(); }
  int below(int n) { return n <= 0 ? 0 : int(next() % uint64_t(n)); }

 private:
  uint64_t s_;
};

uint64_t hashName(const std::string& s);

// ---------------------------------------------------------------- colour and images

struct Rgb {
  float r = 0, g = 0, b = 0;
};
inline Rgb operator+(Rgb a, Rgb b) { return {a.r + b.r, a.g + b.g, a.b + b.b}; }
inline Rgb operator-(Rgb a, Rgb b) { return {a.r - b.r, a.g - b.g, a.b - b.b}; }
inline Rgb operator*(Rgb a, float s) { return {a.r * s, a.g * s, a.b * s}; }
inline Rgb operator*(Rgb a, Rgb b) { return {a.r * b.r, a.g * b.g, a.b * b.b}; }
inline Rgb mix(Rgb a, Rgb b, float t) { return a + (b - a) * t; }
inline Rgb hex(uint32_t v) { return {((v >> 16) & 255) / 255.f, ((v >> 8) & 255) / 255.f, (v & 255) / 255.f}; }

struct Image {
  int w = 0, h = 0;
  std::vector<Rgb> px;
  Image() = default;
  Image(int w_, int h_, Rgb fill = {}) : w(w_), h(h_), px(size_t(w_) * h_, fill) {}
  Rgb& at(int x, int y) { return px[size_t(y) * w + x]; }
  const Rgb& at(int x, int y) const { return px[size_t(y) * w + x]; }
  Rgb sample(float u, float v) const;  // bilinear, wrapping
  void flipVertical();
};

// A single-channel coverage picture (text, shapes).
struct Mask {
  int w = 0, h = 0;
  std::vector<float> a;
  Mask() = default;
  Mask(int w_, int h_) : w(w_), h(h_), a(size_t(w_) * h_, 0.f) {}
  float get(int x, int y) const { return (x < 0 || y < 0 || x >= w || y >= h) ? 0.f : a[size_t(y) * w + x]; }
  float& at(int x, int y) { return a[size_t(y) * w + x]; }
};

std::string encodeJpeg(const Image& img, int quality = 92);
std::string encodeBmp(const Image& img);
// 8-bit PNG: RGB, or RGBA with straight (not premultiplied) colour when an alpha mask is given.
std::string encodePng(const Image& img, const Mask* alpha = nullptr, int level = 6);

// Noise in [0,1]; the periodic forms tile with the given period in lattice units.
float valueNoise(float x, float y, uint32_t seed, int periodX = 0, int periodY = 0);
float fbm(float x, float y, uint32_t seed, int octaves, int periodX = 0, int periodY = 0, float gain = 0.5f);
float valueNoise3(float x, float y, float z, uint32_t seed);
float fbm3(float x, float y, float z, uint32_t seed, int octaves);

float smoothstep(float e0, float e1, float x);
inline float clamp01(float v) { return v < 0 ? 0 : (v > 1 ? 1 : v); }

// Shape helpers (coverage with a soft edge of about one pixel).
Mask polygonMask(int w, int h, const std::vector<std::pair<float, float>>& pts);
void blurMask(Mask& m, int radius);
void composite(Image& img, const Mask& m, Rgb colour, int ox = 0, int oy = 0, float opacity = 1.f);
void addGlow(Image& img, const Mask& m, Rgb colour, int radius, float strength, int ox = 0, int oy = 0);

// Text through SDL2_ttf; fonts are files from Debian packages.
struct FontFiles {
  std::string display;  // futuristic display face (menu font)
  std::string displayBold;
  std::string sans, sansBold, mono, monoBold;
  std::string displayLicence;
};
const FontFiles& fonts();
void checkFonts();
Mask textMask(const std::string& fontFile, int pt, const std::string& text);

// ---------------------------------------------------------------- geometry

struct V3 {
  float x = 0, y = 0, z = 0;
};
inline V3 operator+(V3 a, V3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
inline V3 operator-(V3 a, V3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
inline V3 operator*(V3 a, float s) { return {a.x * s, a.y * s, a.z * s}; }
inline float dot(V3 a, V3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
inline V3 cross(V3 a, V3 b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
inline float length(V3 a) { return std::sqrt(dot(a, a)); }
inline V3 normalize(V3 a) {
  float l = length(a);
  return l > 0 ? a * (1.f / l) : a;
}

struct Corner {
  int v;
  float u, t;  // texture coordinates, (0,0) = top left of the picture
};
struct Poly {
  std::vector<Corner> c;  // strip order
  std::string texture;    // map polygons only
  int cull = 3;
  bool alpha = false;
};
struct Mesh {
  std::string name;
  V3 pivot;
  std::vector<V3> v;  // written after the pivot: file index = vector index + 1
  std::vector<Poly> p;
  std::string wave;  // "rate,amplitude" in fixed text, map objects only
  int add(V3 p_) {
    v.push_back(p_);
    return int(v.size()) - 1;
  }
  void tri(int a, int b, int c, float ua, float va, float ub, float vb, float uc, float vc) {
    Poly q;
    q.c = {{a, ua, va}, {b, ub, vb}, {c, uc, vc}};
    p.push_back(q);
  }
  void append(const Mesh& o);
  void transform(float sx, float sy, float sz, V3 offset);
};

std::string fixedText(float v);
std::string meshFileText(const Mesh& m);
std::string mapFileText(const std::vector<Mesh>& objects, const std::vector<std::string>& meshLines);
float signedVolume(const Mesh& m);

// ---------------------------------------------------------------- the content itself

struct LevelInfo {
  std::string id, title;
  std::string rockTex, mineTex, ufoTex, background, map3d, music;
  int lights[4][3];
};
struct ShipInfo {
  std::string file, name, mesh, skin, engineTex, flareTex;
};

// Everything produced, kept for the contact sheets.
struct Catalogue {
  std::vector<std::pair<std::string, Image>> textures;  // game path, picture
  std::vector<std::pair<std::string, Mesh>> meshes;     // game path, mesh
  std::map<std::string, std::string> meshTexture;       // mesh path -> texture for previews
  std::vector<std::pair<std::string, std::vector<Mesh>>> maps;  // game path, world objects
  std::vector<std::pair<std::string, std::vector<std::string>>> mapMeshLines;
  const Image* texture(const std::string& path) const;
};

void makeTextures(Output& out, Catalogue& cat, const std::vector<LevelInfo>& levels,
                  const std::vector<ShipInfo>& ships);
void makeMeshes(Output& out, Catalogue& cat, const std::vector<ShipInfo>& ships);
void makeMaps(Output& out, Catalogue& cat, const std::vector<LevelInfo>& levels);
void makeSounds(Output& out);
void makeMusic(Output& out, const std::vector<LevelInfo>& levels);
// The game's logo picture, for the intro movie.
Image introLogo();
// The intro movie, encoded by the ffmpeg program.
void makeMovie(Output& out);
void makeDataFiles(Output& out, const std::vector<LevelInfo>& levels, const std::vector<ShipInfo>& ships);
// The settings and high-score files as shipped, overwriting what is there (for installing).
void writeDefaults(Output& out);
void copyFonts(Output& out);
// The application icon in the usual sizes, as "\Icons\hicolor\<N>x<N>\apps\driftlance2.png".
void makeIcons(Output& out);
void writeContactSheets(const Catalogue& cat, const std::filesystem::path& dir);

// Half width of a ship's canopy at model y (0 outside it): the skin paints its glass there.
float canopyHalfWidth(const std::string& shipName, float y);
constexpr float kSkinHalfWidth = 170, kSkinHalfLength = 210;  // model area a ship skin covers

std::vector<LevelInfo> levelTable();
std::vector<ShipInfo> shipTable();

}  // namespace cg
