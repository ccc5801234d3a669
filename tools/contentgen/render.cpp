// Contact sheets for review: every texture with its name, and every mesh and background map
// drawn by a small software rasteriser that uses the game's camera, placement and culling.
#include <algorithm>
#include <fstream>
#include <sstream>

#include "contentgen.h"

namespace cg {

static constexpr float kPi = 3.14159265358979f;

namespace {

// The engine's rotation of a point about a centre (angles per axis pair, fixed order).
V3 rotateAround(V3 d, V3 A) {
  // Rotates first in the (x, y) plane by A.z, then in (y, z) by A.y, then in (x, z) by A.x;
  // changing this order moves every placed mesh.
  float x1 = std::cos(A.z) * d.x - std::sin(A.z) * d.y;
  float y1 = std::sin(A.z) * d.x + std::cos(A.z) * d.y;
  float y2 = std::cos(A.y) * y1 - std::sin(A.y) * d.z;
  float z2 = std::sin(A.y) * y1 + std::cos(A.y) * d.z;
  float x3 = std::cos(A.x) * x1 - std::sin(A.x) * z2;
  float z3 = std::sin(A.x) * x1 + std::cos(A.x) * z2;
  return {x3, y2, z3};
}

// Places a mesh as the engine does: scale and rotate about the pivot, then move.
std::vector<V3> place(const Mesh& m, V3 pos, V3 rot, float scale) {
  std::vector<V3> out;
  // Scaling and rotation are about the pivot, so the pivot itself lands exactly at pos.
  for (V3 v : m.v) out.push_back(pos + rotateAround((v - m.pivot) * scale, rot));
  return out;
}

// depth holds 1/distance and starts at 0 (infinitely far), so a larger value is nearer; drawn and
// culled count triangles.
struct Raster {
  int w, h;
  float camX, focal;  // camera at (camX, 0, 0) looking along -x, 90 degree view
  Image colour;
  std::vector<float> depth;
  int drawn = 0, culled = 0;
  // A focal length of half the width gives the 90-degree view: a point as far to the side as it is
  // ahead lands on the image edge.
  Raster(int w_, int h_, float camX_, Rgb bg) : w(w_), h(h_), camX(camX_), focal(w_ / 2.f), colour(w_, h_, bg), depth(size_t(w_) * h_, 0.f) {}

  bool project(V3 p, float& sx, float& sy, float& inv) const {
    float d = camX - p.x;
    // Any corner within one unit of the camera or behind it drops the whole triangle; there is no
    // clipping.
    if (d < 1.f) return false;
    // Screen right is world -z, screen down is world +y.
    sx = w / 2.f + (-p.z / d) * focal;
    sy = h / 2.f + (p.y / d) * focal;
    inv = 1.f / d;
    return true;
  }

  void tri(V3 a, V3 b, V3 c, const Corner* k, const Image* tex, int cull, bool additive) {
    float x[3], y[3], iw[3];
    V3 p[3] = {a, b, c};
    for (int i = 0; i < 3; ++i)
      if (!project(p[i], x[i], y[i], iw[i])) return;
    // Twice the signed screen area; its sign gives the winding and it scales the barycentric
    // weights below.
    float area = (x[1] - x[0]) * (y[2] - y[0]) - (y[1] - y[0]) * (x[2] - x[0]);
    // Positive area: the corners run clockwise on screen (y grows downwards).
    bool clockwise = area > 0;
    // cull 3 keeps only clockwise triangles, cull 2 only counter-clockwise ones, and any other
    // value keeps both; zero-area triangles are always dropped and counted as culled.
    if ((cull == 3 && !clockwise) || (cull == 2 && clockwise) || area == 0) {
      ++culled;
      return;
    }
    ++drawn;
    V3 n = normalize(cross(b - a, c - a));
    // The normal is flipped by screen winding so it matches the side of the triangle being seen.
    if (!clockwise) n = n * -1.f;
    V3 light = normalize(V3{1.f, -0.6f, 0.5f});
    // Shade is ambient 0.3 plus up to 0.75 diffuse, so it ranges over 0.3..1.05.
    float shadeV = 0.3f + 0.75f * std::max(0.f, dot(n, light));
    int x0 = std::max(0, int(std::floor(std::min({x[0], x[1], x[2]})))), x1 = std::min(w - 1, int(std::ceil(std::max({x[0], x[1], x[2]}))));
    int y0 = std::max(0, int(std::floor(std::min({y[0], y[1], y[2]})))), y1 = std::min(h - 1, int(std::ceil(std::max({y[0], y[1], y[2]}))));
    for (int py = y0; py <= y1; ++py)
      for (int px = x0; px <= x1; ++px) {
        float fx = px + 0.5f, fy = py + 0.5f;
        // Edge functions divided by the signed area give weights that are positive inside the
        // triangle for either winding; pixels are sampled at their centres.
        float w0 = ((x[1] - fx) * (y[2] - fy) - (y[1] - fy) * (x[2] - fx)) / area;
        float w1 = ((x[2] - fx) * (y[0] - fy) - (y[2] - fy) * (x[0] - fx)) / area;
        float w2 = 1 - w0 - w1;
        if (w0 < 0 || w1 < 0 || w2 < 0) continue;
        // 1/d is linear on screen, so interpolating it (and u/d, t/d before dividing by inv) gives
        // perspective-correct depth and texture coordinates.
        float inv = w0 * iw[0] + w1 * iw[1] + w2 * iw[2];
        size_t idx = size_t(py) * w + px;
        // The test is strict, so on equal depth the earlier triangle wins.
        if (inv <= depth[idx]) continue;
        float u = (w0 * k[0].u * iw[0] + w1 * k[1].u * iw[1] + w2 * k[2].u * iw[2]) / inv;
        float v = (w0 * k[0].t * iw[0] + w1 * k[1].t * iw[1] + w2 * k[2].t * iw[2]) / inv;
        Rgb t = tex ? tex->sample(u, v) : Rgb{0.7f, 0.7f, 0.7f};
        // Additive polygons are depth-tested but neither shaded nor depth-written: they glow over
        // what lies behind them and are hidden by nearer opaque surfaces.
        if (additive) {
          colour.px[idx] = colour.px[idx] + t;
        } else {
          colour.px[idx] = t * shadeV;
          depth[idx] = inv;
        }
      }
  }

  void draw(const Mesh& m, const std::vector<V3>& at, const Catalogue& cat, const std::string& objectTexture) {
    for (int pass = 0; pass < 2; ++pass)
      for (const Poly& p : m.p) {
        // Opaque polygons go in pass 0 and alpha ones in pass 1, so every additive surface is
        // tested against the full opaque depth; polygons with fewer than three corners are
        // skipped.
        if (p.c.size() < 3 || p.alpha != (pass == 1)) continue;
        // A non-empty object texture replaces each polygon's own; a texture not in the catalogue
        // gives plain grey.
        const Image* tex = cat.texture(objectTexture.empty() ? p.texture : objectTexture);
        // Triangle i uses corners i−2, i−1, i, and odd i swap their first two to keep the winding;
        // corners 0..4 give (0,1,2), (2,1,3), (2,3,4).
        for (size_t i = 2; i < p.c.size(); ++i) {  // a strip, each second triangle turned back
          Corner k[3] = {p.c[i - 2], p.c[i - 1], p.c[i]};
          if (i % 2 == 1) std::swap(k[0], k[1]);
          tri(at[k[0].v], at[k[1].v], at[k[2].v], k, tex, p.cull, p.alpha);
        }
      }
  }

  // A box average over f × f blocks; integer division drops any leftover edge pixels.
  Image downsampled(int f) const {
    Image o(w / f, h / f);
    for (int y = 0; y < o.h; ++y)
      for (int x = 0; x < o.w; ++x) {
        Rgb s{};
        for (int j = 0; j < f; ++j)
          for (int i = 0; i < f; ++i) s = s + colour.at(x * f + i, y * f + j);
        o.at(x, y) = s * (1.f / (f * f));
      }
    return o;
  }
};

// Clips pixel by pixel, so a source partly off the destination is cut, not rejected.
void blit(Image& dst, const Image& src, int ox, int oy) {
  for (int y = 0; y < src.h; ++y)
    for (int x = 0; x < src.w; ++x) {
      int X = ox + x, Y = oy + y;
      if (X >= 0 && Y >= 0 && X < dst.w && Y < dst.h) dst.at(X, Y) = src.at(x, y);
    }
}

// cx is the label's horizontal centre and top its upper edge.
void label(Image& dst, const std::string& text, int cx, int top, int pt = 12, Rgb col = {0.9f, 0.9f, 0.9f}) {
  Mask m = textMask(fonts().sans, pt, text);
  composite(dst, m, col, cx - m.w / 2, top);
}

Image fit(const Image& src, int box) {
  // Scales so the longer side fills the box: a 300 × 150 source in a 100 box gives s = 1/3, a 100
  // × 50 result, and each output pixel averages a 3 × 3 block.
  float s = std::min(float(box) / src.w, float(box) / src.h);
  int w = std::max(1, int(src.w * s)), h = std::max(1, int(src.h * s));
  Image o(w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      // Box filter over the source area of this pixel.
      int sx0 = int(x / s), sx1 = std::max(sx0 + 1, int((x + 1) / s)), sy0 = int(y / s), sy1 = std::max(sy0 + 1, int((y + 1) / s));
      Rgb acc{};
      int n = 0;
      for (int yy = sy0; yy < std::min(sy1, src.h); ++yy)
        for (int xx = sx0; xx < std::min(sx1, src.w); ++xx, ++n) acc = acc + src.at(xx, yy);
      o.at(x, y) = acc * (1.f / std::max(1, n));
    }
  return o;
}

std::string shortName(std::string p) {
  // rfind(pre, 0) == 0 is a starts-with test; both prefixes are tried in turn on the result.
  for (const char* pre : {"\\Textures\\", "\\Objects\\"})
    if (p.rfind(pre, 0) == 0) p = p.substr(std::string(pre).size());
  return p;
}

void save(const Image& img, const std::filesystem::path& path) {
  std::ofstream f(path, std::ios::binary);
  std::string bytes = encodePng(img);
  f.write(bytes.data(), std::streamsize(bytes.size()));
  if (!f) throw Failure("cannot write " + path.string());
}

// The farthest vertex distance from the pivot, used to set how far back the camera stands.
float radius(const Mesh& m) {
  float r = 0;
  for (V3 v : m.v) r = std::max(r, length(v - m.pivot));
  return r;
}

// Reads back a map's mesh line: file;texture=...;Scale(..);Rotation(..);Pos(..);
bool parseMeshLine(const std::string& line, std::string& file, std::string& tex, float& scale, V3& rot, V3& pos) {
  std::vector<std::string> f;
  std::stringstream ss(line);
  std::string item;
  while (std::getline(ss, item, ';')) f.push_back(item);
  // A line with fewer than five fields is rejected and the caller skips it.
  if (f.size() < 5) return false;
  auto vec = [](const std::string& s) {
    V3 v;
    // Parses three numbers from the first '(' onward; stored values are scaled by 1e-5, so 100000
    // reads as 1.
    sscanf(s.substr(s.find('(')).c_str(), "(%f,%f,%f)", &v.x, &v.y, &v.z);
    return v * 1e-5f;
  };
  file = f[0];
  // The texture is whatever follows the first '='; with no '=' the whole field is used, since npos
  // + 1 wraps to 0.
  tex = f[1].substr(f[1].find('=') + 1);
  // Only the first number of the Scale field is used, so scaling is uniform.
  scale = vec(f[2]).x;
  rot = vec(f[3]);
  pos = vec(f[4]);
  return true;
}

}  // namespace

void writeContactSheets(const Catalogue& cat, const std::filesystem::path& dir) {
  std::error_code ec;
  // Uses the error-code form; an existing folder is not an error.
  std::filesystem::create_directories(dir, ec);
  if (ec) throw Failure("cannot create folder " + dir.string());

  {  // textures.png
    const int cell = 150, cols = 10;
    // Rows round up; each row is the cell plus 22 px for its label, with 10 px of margin in all.
    int rows = int((cat.textures.size() + cols - 1) / cols);
    Image sheet(cols * cell, rows * (cell + 22) + 10, hex(0x303038));
    for (size_t i = 0; i < cat.textures.size(); ++i) {
      int cx = int(i % cols) * cell, cy = int(i / cols) * (cell + 22) + 5;
      // Fitted into the cell less 12 px, so at least 6 px of margin, and centred.
      Image t = fit(cat.textures[i].second, cell - 12);
      blit(sheet, t, cx + (cell - t.w) / 2, cy + (cell - 12 - t.h) / 2);
      label(sheet, shortName(cat.textures[i].first), cx + cell / 2, cy + cell - 8, 10);
    }
    save(sheet, dir / "textures.png");
  }

  {  // meshes.png: each mesh as placed in play, then each background map from the game camera
    // Each mesh tile is rendered at twice its size and box-downsampled, smoothing its edges.
    const int cell = 240, ss = 2;
    std::vector<std::pair<std::string, Image>> tiles;
    for (const auto& [path, m] : cat.meshes) {
      bool isShip = path.find("\\Ships\\") != std::string::npos;
      bool isPowerup = path.find("Powerup") != std::string::npos;
      // Power-ups are shown at scale 3 and everything else at 2.
      float scale = isPowerup ? 3.f : 2.f;
      std::vector<std::pair<std::string, V3>> views;
      if (isShip) {
        // Heading h shows as the game's ship rotation (Rot.x - pi/2, Rot.z, Rot.y).
        views = {{"heading 0", {-kPi / 2, 0, 0}}, {"heading 2.2", {-kPi / 2, 0, 2.2f}}};
      } else {
        views = {{"", {0, 0, 0}}, {"tumbled", {0.7f, 0.5f, 0.3f}}};
      }
      const Image* tex = cat.texture(cat.meshTexture.at(path));
      for (auto& [what, rot] : views) {
        float r = radius(m) * scale;
        // With a 90-degree view, a camera 1.9 radii from the centre sees 1.9 radii to each side
        // there, so the whole mesh fits with room to spare.
        Raster ras(cell * ss, cell * ss, r * 1.9f, hex(0x101018));
        ras.draw(m, place(m, {0, 0, 0}, rot, scale), cat, cat.meshTexture.at(path));
        (void)tex;
        std::ostringstream name;
        name << shortName(path) << (what.empty() ? "" : " " + what) << "  r=" << int(std::lround(r));
        tiles.emplace_back(name.str(), ras.downsampled(ss));
      }
    }
    const int cols = 6;
    int meshRows = int((tiles.size() + cols - 1) / cols);
    // Map views are half the sheet wide, two to a row, with the row count rounded up.
    const int mapCell = cols * cell / 2;
    int mapRows = int((cat.maps.size() + 1) / 2);
    Image sheet(cols * cell, meshRows * (cell + 22) + mapRows * (mapCell + 22) + 10, hex(0x303038));
    for (size_t i = 0; i < tiles.size(); ++i) {
      int cx = int(i % cols) * cell, cy = int(i / cols) * (cell + 22) + 5;
      blit(sheet, tiles[i].second, cx, cy);
      label(sheet, tiles[i].first, cx + cell / 2, cy + cell + 2, 10);
    }
    for (size_t i = 0; i < cat.maps.size(); ++i) {
      const auto& [path, objs] = cat.maps[i];
      // Maps get a fixed camera at x = 500 and no supersampling; their object vertices are already
      // in world space, so they are drawn unplaced.
      Raster ras(mapCell, mapCell, 500.f, {0, 0, 0});
      for (const Mesh& o : objs) {
        std::vector<V3> at = o.v;
        ras.draw(o, at, cat, "");
      }
      // Looked up by the same index as cat.maps, so the two lists must stay in the same order.
      for (const std::string& line : cat.mapMeshLines[i].second) {
        std::string file, tex;
        float scale;
        V3 rot, pos;
        if (!parseMeshLine(line, file, tex, scale, rot, pos)) continue;
        // A linear search; every mesh whose path equals the file is drawn with the line's
        // placement and texture.
        for (const auto& [mp, m] : cat.meshes)
          if (mp == file) ras.draw(m, place(m, pos, rot, scale), cat, tex);
      }
      const Image& view = ras.colour;
      // Map views go below all the mesh rows.
      int cx = int(i % 2) * mapCell, cy = meshRows * (cell + 22) + int(i / 2) * (mapCell + 22) + 5;
      blit(sheet, view, cx, cy);
      label(sheet, path + " from the game camera", cx + mapCell / 2, cy + mapCell + 2, 11);
    }
    save(sheet, dir / "meshes.png");
  }
}

}  // namespace cg
