// Meshes (rocks, mine, UFO, power-up, rocket, nuke, ships) and the 3D background maps.
//
// Model axes as the game places them: a ship's nose points along model -y, its top along
// model +z; enemies and projectiles keep model axes as world axes, where the camera looks
// along -x with +y down the screen and +z to the left. A triangle is front-facing when its
// corners run clockwise on screen, which is (b-a)x(c-a) pointing out of the body.
#include <algorithm>
#include <array>
#include <functional>
#include <map>
#include <sstream>

#include "contentgen.h"

namespace cg {

static constexpr float kPi = 3.14159265358979f;

// ---------------------------------------------------------------- text form

std::string fixedText(float v) {
  // Writes the value as a whole number of hundred-thousandths, rounded to the nearest integer in
  // double precision, so 0.12f becomes "12000", 70 becomes "7000000" and -7000 becomes
  // "-700000000". Every coordinate, texture coordinate and placement number in the mesh and map
  // text goes through here.
  long long i = std::llrint(double(v) * 100000.0);
  return std::to_string(i);
}

// Formats a point as "(x,y,z)" with each component in the fixed-point form above.
static std::string vec(V3 p) { return "(" + fixedText(p.x) + "," + fixedText(p.y) + "," + fixedText(p.z) + ")"; }

// Emits one object block: its name, then the pivot as the first vector line, then the vertices,
// then one polygon line per face and, last, the optional wave animation. Both meshFileText and
// mapFileText share this layout.
static void writeObject(std::ostringstream& o, const Mesh& m) {
  o << "object=" << m.name << "\n";
  o << "vector=" << vec(m.pivot) << ";\n";
  // Vertices go four to a line, each ending in ';'. The last line holds whatever is left, for
  // example 1 to 3 points, and an empty vertex list writes no lines after the pivot.
  for (size_t i = 0; i < m.v.size(); i += 4) {
    o << "vector=";
    for (size_t k = i; k < std::min(m.v.size(), i + 4); ++k) o << vec(m.v[k]) << ";";
    o << "\n";
  }
  for (const Poly& p : m.p) {
    o << "polygon=";
    if (!p.texture.empty()) o << "texture=" << p.texture << ";";
    // Cull is written only when it differs from 3, so ordinary meshes carry no cull field and the
    // map sheets and rings, which set 1, do.
    if (p.cull != 3) o << "cull=" << p.cull << ";";
    if (p.alpha) o << "alpha=true;";
    // Vertex references are written 1-based, so corner index 0 appears as "V1". Each corner
    // carries its own texture coordinate, so one vertex can have different coordinates in
    // different faces.
    for (const Corner& c : p.c) o << "V" << (c.v + 1) << "(" << fixedText(c.u) << "," << fixedText(c.t) << ");";
    o << "\n";
  }
  if (!m.wave.empty()) o << "animations=wave=(" << m.wave << ");\n";
}

// The header counts every polygon as a triangle. Every builder in this file adds polygons only
// through triOut, so that count holds for these meshes.
std::string meshFileText(const Mesh& m) {
  std::ostringstream o;
  o << "Driftlance 2 mesh: " << m.name << " (" << m.v.size() << " vertices, " << m.p.size() << " triangles)\n";
  o << "{?OBJECT\n";
  writeObject(o, m);
  o << "END}\n";
  return o.str();
}

// All object blocks come first, then one "mesh=" line per placed mesh, inside a single WORLD
// block.
std::string mapFileText(const std::vector<Mesh>& objects, const std::vector<std::string>& meshLines) {
  std::ostringstream o;
  o << "Driftlance 2 background map\n";
  o << "{?WORLD\n";
  for (const Mesh& m : objects) writeObject(o, m);
  for (const std::string& l : meshLines) o << "mesh=" << l << "\n";
  o << "END}\n";
  return o.str();
}

// Sums, over every triangle, the volume of the tetrahedron it forms with the pivot: a·(b×c)/6 with
// corners taken relative to the pivot. Polygons that are not triangles are skipped. With the
// outward winding described at the top of the file the total is positive for a closed body, and an
// inside-out body gives a negative total.
float signedVolume(const Mesh& m) {
  double vol = 0;
  for (const Poly& p : m.p) {
    if (p.c.size() != 3) continue;
    V3 a = m.v[p.c[0].v] - m.pivot, b = m.v[p.c[1].v] - m.pivot, c = m.v[p.c[2].v] - m.pivot;
    vol += dot(a, cross(b, c)) / 6.0;
  }
  return float(vol);
}

// Vertex indices of the appended mesh are shifted by the current vertex count. For example, with
// 10 vertices already present, o's corner 0 becomes 10. Each Poly is taken by value so o itself is
// left untouched.
void Mesh::append(const Mesh& o) {
  int base = int(v.size());
  v.insert(v.end(), o.v.begin(), o.v.end());
  for (Poly q : o.p) {
    for (Corner& c : q.c) c.v += base;
    p.push_back(q);
  }
}

// Scales each axis and then adds the offset. The winding test counts negative scales: (-1,1,1) has
// one, which is odd, so corners 1 and 2 swap. (-1,-1,1) has two, which cancel, so nothing swaps.
// Whole Corners swap, so texture coordinates stay with their vertices.
void Mesh::transform(float sx, float sy, float sz, V3 off) {
  for (V3& q : v) q = {q.x * sx + off.x, q.y * sy + off.y, q.z * sz + off.z};
  if (((sx < 0) != (sy < 0)) != (sz < 0))  // a mirror turns every face inside out
    for (Poly& q : p) std::swap(q.c[1], q.c[2]);
}

// Adds a triangle facing `out` (a direction pointing away from the body).
static void triOut(Mesh& m, int a, int b, int c, float ua, float va, float ub, float vb, float uc, float vc, V3 out) {
  // The face normal comes from the corners in the given order, which is the front-facing direction
  // by the rule at the top of the file.
  V3 n = cross(m.v[b] - m.v[a], m.v[c] - m.v[a]);
  // Coincident corners occur where lathe or loft rings shrink to a point and where the tip of a
  // profile meets a ring. Dropping them here means the builders need no special case for tips.
  if (length(n) < 1e-3f) return;  // collapsed corners draw nothing
  // A normal exactly perpendicular to `out` keeps the given order. Otherwise the order is reversed
  // together with its texture coordinates, so the face always points the way `out` does.
  if (dot(n, out) >= 0)
    m.tri(a, b, c, ua, va, ub, vb, uc, vc);
  else
    m.tri(a, c, b, ua, va, uc, vc, ub, vb);
}

// ---------------------------------------------------------------- sphere-like bodies

struct Sphere {
  // Unit-length directions. Builders scale or displace these into positions but keep the same
  // indices.
  std::vector<V3> v;
  // Index triples into v. Their winding is not relied on, because every caller passes faces
  // through triOut.
  std::vector<std::array<int, 3>> f;
};

// Starts from the 12 normalized icosahedron corners and 20 faces, then splits each face into four
// once per level. After n levels there are 20·4^n faces and 10·4^n+2 vertices: level 1 gives 80
// and 42, level 2 gives 320 and 162, and level 3 gives 1280 and 642.
static Sphere icosphere(int levels) {
  const float t = (1.f + std::sqrt(5.f)) / 2.f;
  Sphere s;
  s.v = {{-1, t, 0}, {1, t, 0}, {-1, -t, 0}, {1, -t, 0}, {0, -1, t}, {0, 1, t},
         {0, -1, -t}, {0, 1, -t}, {t, 0, -1}, {t, 0, 1}, {-t, 0, -1}, {-t, 0, 1}};
  for (V3& p : s.v) p = normalize(p);
  s.f = {{0, 11, 5}, {0, 5, 1},  {0, 1, 7},   {0, 7, 10}, {0, 10, 11}, {1, 5, 9}, {5, 11, 4},
         {11, 10, 2}, {10, 7, 6}, {7, 1, 8},  {3, 9, 4},  {3, 4, 2},   {3, 2, 6}, {3, 6, 8},
         {3, 8, 9},  {4, 9, 5},  {2, 4, 11},  {6, 2, 10}, {8, 6, 7},   {9, 8, 1}};
  for (int l = 0; l < levels; ++l) {
    // Edge midpoints are remembered only for the current level, so two faces sharing an edge reuse
    // one new vertex instead of each making its own.
    std::map<std::pair<int, int>, int> mid;
    auto m = [&](int a, int b) {
      // Sorting the pair makes edge (a,b) and edge (b,a) share one key.
      auto k = std::minmax(a, b);
      auto it = mid.find(k);
      if (it != mid.end()) return it->second;
      // The midpoint is pushed back out to the unit sphere, so the body stays round as it is
      // refined.
      s.v.push_back(normalize((s.v[a] + s.v[b]) * 0.5f));
      return mid[k] = int(s.v.size()) - 1;
    };
    std::vector<std::array<int, 3>> nf;
    for (auto& f : s.f) {
      int a = m(f[0], f[1]), b = m(f[1], f[2]), c = m(f[2], f[0]);
      // The three corner triangles come first and the centre triangle, made of the three
      // midpoints, comes last.
      nf.push_back({f[0], a, c});
      nf.push_back({f[1], b, a});
      nf.push_back({f[2], c, b});
      nf.push_back({a, b, c});
    }
    s.f = nf;
  }
  return s;
}

// Spherical texture coordinates with the seam and the poles patched per triangle.
static void sphereUv(const V3* p, float* u, float* v, float vScale = 1.f, float vOffset = 0.f) {
  // u is longitude from atan2, which covers 0 to 1 around the y axis. v is the angle from +y: a
  // direction at y=1 gets vOffset and one at y=-1 gets vOffset+vScale. The clamp keeps rounding
  // just past ±1 inside the domain of acos.
  for (int i = 0; i < 3; ++i) {
    V3 n = normalize(p[i]);
    u[i] = 0.5f + std::atan2(n.z, n.x) / (2 * kPi);
    v[i] = vOffset + vScale * std::acos(std::clamp(n.y, -1.f, 1.f)) / kPi;
  }
  // Seam patch. A triangle straddling the wrap would otherwise stretch across the whole texture
  // backwards. For u = 0.98, 0.02, 0.97 the maximum is 0.98, so 0.02 becomes 1.02. Texture
  // coordinates can therefore exceed 1.
  float mx = std::max({u[0], u[1], u[2]});
  for (int i = 0; i < 3; ++i)
    if (mx - u[i] > 0.5f) u[i] += 1.f;
  // At a pole the longitude is undefined, so that corner takes the mean u of the other two. Poles
  // appear from level 1 on, as the normalized midpoint of (-1,t,0) and (1,t,0) is (0,1,0).
  for (int i = 0; i < 3; ++i) {
    V3 n = normalize(p[i]);
    if (std::fabs(n.y) > 0.999f) u[i] = (u[(i + 1) % 3] + u[(i + 2) % 3]) / 2;
  }
}

// Each rock is fixed by its seed, which feeds both the Rng and the noise calls. The radius of each
// unit direction is 1 plus two fbm3 layers centred by subtracting 0.5, adjusted by craters, then
// stretched per axis and scaled by `radius`.
static Mesh rock(const std::string& name, float radius, int levels, uint32_t seed) {
  Rng rng(uint64_t(seed) * 7919u + 17);
  Sphere s = icosphere(levels);
  struct Crater {
    V3 d;
    float size, depth;
  };
  std::vector<Crater> craters;
  // The crater count is 3 plus whatever rng.below(4) returns.
  int nc = 3 + rng.below(4);
  for (int i = 0; i < nc; ++i)
    craters.push_back({normalize(V3{float(rng.range(-1, 1)), float(rng.range(-1, 1)), float(rng.range(-1, 1))}),
                       float(rng.range(0.35, 0.7)), float(rng.range(0.08, 0.16))});
  V3 stretch{float(rng.range(0.85, 1.15)), float(rng.range(0.75, 1.0)), float(rng.range(0.8, 1.1))};
  Mesh m;
  m.name = name;
  // Vertices are added in the sphere's own order, so the sphere's face triples index m.v directly.
  for (V3 d : s.v) {
    float r = 1.f + 0.55f * (fbm3(d.x * 1.4f + 5, d.y * 1.4f, d.z * 1.4f, seed, 4) - 0.5f);
    r += 0.12f * (fbm3(d.x * 4.f, d.y * 4.f + 3, d.z * 4.f, seed + 9, 2) - 0.5f);
    for (const Crater& c : craters) {
      // ang is the angle in radians to the crater's centre divided by the crater's size. Below 1
      // the surface sinks by depth·(1-ang²)², which is full depth at the centre and 0 at the edge.
      // For size 0.5, a point 0.25 rad away has ang 0.5 and sinks 0.5625·depth. Between 1 and 1.4
      // a half-sine rim rises to 0.3·depth at ang 1.2 and falls back to 0.
      float ang = std::acos(std::clamp(dot(d, c.d), -1.f, 1.f)) / c.size;
      if (ang < 1.f) r -= c.depth * (1 - ang * ang) * (1 - ang * ang);
      else if (ang < 1.4f) r += c.depth * 0.3f * std::sin((ang - 1.f) / 0.4f * kPi);
    }
    V3 q{d.x * stretch.x, d.y * stretch.y, d.z * stretch.z};
    m.add(q * (r * radius));
  }
  for (auto& f : s.f) {
    V3 p[3] = {m.v[f[0]], m.v[f[1]], m.v[f[2]]};
    float u[3], v[3];
    // Texture coordinates come from the undisplaced directions, so bumps and stretch do not
    // distort the texture.
    V3 dir[3] = {s.v[f[0]], s.v[f[1]], s.v[f[2]]};
    sphereUv(dir, u, v);
    V3 centroid = (p[0] + p[1] + p[2]) * (1.f / 3);
    // The rock surrounds the origin, so the face centroid serves as an outward direction.
    triOut(m, f[0], f[1], f[2], u[0], v[0], u[1], v[1], u[2], v[2], centroid);
  }
  return m;
}

// A body of revolution around the y axis; profile points are (radius, y) from top to bottom,
// mapped to texture rows v0..v1.
static Mesh lathe(const std::vector<std::pair<float, float>>& prof, int seg, float v0, float v1, V3 centre = {}) {
  // Texture rows follow arc length along the profile, not y. For the rocket, the first segment
  // from (0,-62) to (7,-48) has length hypot(7,14) ≈ 15.65 and takes that share of v0..v1.
  Mesh m;
  std::vector<float> tv(prof.size());
  float total = 0;
  std::vector<float> acc(prof.size(), 0.f);
  for (size_t i = 1; i < prof.size(); ++i) {
    total += std::hypot(prof[i].first - prof[i - 1].first, prof[i].second - prof[i - 1].second);
    acc[i] = total;
  }
  for (size_t i = 0; i < prof.size(); ++i) tv[i] = v0 + (v1 - v0) * acc[i] / total;
  std::vector<std::vector<int>> ring(prof.size());
  for (size_t i = 0; i < prof.size(); ++i)
    for (int k = 0; k < seg; ++k) {
      float a = 2 * kPi * k / seg;
      // One ring of `seg` points per profile point, swept in the x-z plane around the axis through
      // `centre`.
      ring[i].push_back(m.add(V3{prof[i].first * std::cos(a), prof[i].second, prof[i].first * std::sin(a)} + centre));
    }
  for (size_t i = 0; i + 1 < prof.size(); ++i)
    for (int k = 0; k < seg; ++k) {
      // The last segment wraps back to ring vertex 0 but uses u1 = 1. Because texture coordinates
      // are per corner, the seam reuses vertices without a backwards texture span.
      int k2 = (k + 1) % seg;
      float u0 = float(k) / seg, u1 = float(k + 1) / seg;
      int a = ring[i][k], b = ring[i][k2], c = ring[i + 1][k], d = ring[i + 1][k2];
      V3 mid = (m.v[a] + m.v[b] + m.v[c] + m.v[d]) * 0.25f;
      // This is the horizontal offset from the axis at the band's mid height. On the axis it falls
      // back to -y for the first band and +y for the others.
      V3 out = mid - V3{centre.x, mid.y, centre.z};
      if (length(out) < 1e-3f) out = {0, (i == 0 ? -1.f : 1.f), 0};
      // Outward in the radial sense, tipped by the profile's slope at this band.
      float dr = prof[i + 1].first - prof[i].first, dy = prof[i + 1].second - prof[i].second;
      V3 radial = normalize(out);
      // For a profile running down in y (dy > 0), a widening band (dr > 0) tilts toward -y. A flat
      // band such as the rocket tail, running from (7,50) to (0,50), gets dr = -7 and dy = 0, so n
      // = (0,7,0) faces +y.
      V3 n = radial * dy + V3{0, -dr, 0};
      // A zero-radius band on both sides has no area. A zero radius on one side skips only the
      // triangle whose two corners would coincide there.
      if (prof[i].first < 1e-3f && prof[i + 1].first < 1e-3f) continue;
      if (prof[i].first > 1e-3f) triOut(m, a, b, d, u0, tv[i], u1, tv[i], u1, tv[i + 1], n);
      if (prof[i + 1].first > 1e-3f) triOut(m, a, d, c, u0, tv[i], u1, tv[i + 1], u0, tv[i + 1], n);
    }
  // Drop vertices no triangle uses (the collapsed tips of the profile) by leaving them: they are
  // harmless, but keep the file tidy by compacting.
  std::vector<int> remap(m.v.size(), -1);
  Mesh c;
  for (Poly& p : m.p)
    for (Corner& k : p.c) {
      // New indices are handed out in order of first use across the triangles. The output vertex
      // order therefore follows triangle order, and each remapped index is written back into m.p
      // in place.
      if (remap[k.v] < 0) remap[k.v] = c.add(m.v[k.v]);
      k.v = remap[k.v];
    }
  // m.p already holds the remapped indices from the loop above.
  c.p = m.p;
  return c;
}

// A flat plate with thickness: outline in (x,y), top at zTop, bottom at zBottom.
static Mesh plate(const std::vector<std::pair<float, float>>& outline, float zTop, float zBottom,
                  const std::function<std::pair<float, float>(V3)>& uv) {
  // Top vertices come first and then bottom vertices, in outline order. Texture coordinates come
  // from the caller's function of position.
  Mesh m;
  size_t n = outline.size();
  std::vector<int> top, bot;
  for (auto [x, y] : outline) top.push_back(m.add({x, y, zTop}));
  for (auto [x, y] : outline) bot.push_back(m.add({x, y, zBottom}));
  auto T = [&](int a, int b, int c, V3 out) {
    auto ua = uv(m.v[a]), ub = uv(m.v[b]), uc = uv(m.v[c]);
    triOut(m, a, b, c, ua.first, ua.second, ub.first, ub.second, uc.first, uc.second, out);
  };
  // Both faces are fans from the first outline point. They cover the outline only when every point
  // can be seen from that first point.
  for (size_t i = 1; i + 1 < n; ++i) {
    T(top[0], top[i], top[i + 1], {0, 0, 1});
    T(bot[0], bot[i], bot[i + 1], {0, 0, -1});
  }
  // The side faces are steered away from the mean of the outline points, taken in the x-y plane.
  V3 centre{};
  for (auto [x, y] : outline) centre = centre + V3{x, y, 0};
  centre = centre * (1.f / n);
  for (size_t i = 0; i < n; ++i) {
    size_t j = (i + 1) % n;
    V3 mid = (m.v[top[i]] + m.v[top[j]]) * 0.5f;
    V3 edge = m.v[top[j]] - m.v[top[i]];
    // Edge × z is perpendicular to the edge within the plate. It is flipped whenever it points
    // back toward the mean, so the outline may run either way round.
    V3 out = cross(edge, V3{0, 0, 1});
    if (dot(out, mid - centre) < 0) out = out * -1.f;
    T(top[i], top[j], bot[j], out);
    T(top[i], bot[j], bot[i], out);
  }
  return m;
}

// A loft along y through cross-sections (y, half width, height above, depth below, x offset).
struct Section {
  // w is the half width in x. top is the height above and bottom the depth below, both as positive
  // numbers. x shifts the whole section sideways.
  float y, w, top, bottom, x = 0;
};
// Builds one ring of `sides` points per section, then bands between consecutive rings and optional
// end caps. Texture coordinates come from the caller's function of position.
static Mesh loft(const std::vector<Section>& secs, int sides, const std::function<std::pair<float, float>(V3)>& uv) {
  Mesh m;
  std::vector<std::vector<int>> rings;
  for (const Section& s : secs) {
    std::vector<int> r;
    for (int k = 0; k < sides; ++k) {
      float a = 2 * kPi * k / sides;
      float c = std::cos(a), sn = std::sin(a);
      // Raising |cos| and |sin| to 0.75 gives a fuller, squarer cross-section than an ellipse. The
      // upper half (sin > 0) reaches `top` and the lower half reaches -`bottom`. For sides 10, k=0
      // lands at (w, 0) and k=5 at (-w, about 0).
      float x = s.w * (c < 0 ? -1 : 1) * std::pow(std::fabs(c), 0.75f);
      float z = (sn > 0 ? s.top : s.bottom) * (sn < 0 ? -1 : 1) * std::pow(std::fabs(sn), 0.75f);
      r.push_back(m.add({s.x + x, s.y, z}));
    }
    rings.push_back(r);
  }
  auto T = [&](int a, int b, int c, V3 out) {
    auto ua = uv(m.v[a]), ub = uv(m.v[b]), uc = uv(m.v[c]);
    triOut(m, a, b, c, ua.first, ua.second, ub.first, ub.second, uc.first, uc.second, out);
  };
  for (size_t i = 0; i + 1 < secs.size(); ++i)
    for (int k = 0; k < sides; ++k) {
      int k2 = (k + 1) % sides;
      int a = rings[i][k], b = rings[i][k2], c = rings[i + 1][k], d = rings[i + 1][k2];
      float ym = (secs[i].y + secs[i + 1].y) / 2, xm = (secs[i].x + secs[i + 1].x) / 2;
      V3 mid = (m.v[a] + m.v[b] + m.v[c] + m.v[d]) * 0.25f;
      // The reference point sits at the section's mid-height, halfway between top and -bottom,
      // averaged over both rings. Zeroing y makes `out` purely sideways, so the bands face away
      // from the loft's axis.
      V3 out = mid - V3{xm, ym, (secs[i].top - secs[i].bottom + secs[i + 1].top - secs[i + 1].bottom) / 4};
      out.y = 0;
      T(a, b, d, out);
      T(a, d, c, out);
    }
  // End caps where the section has width.
  for (int end = 0; end < 2; ++end) {
    size_t i = end == 0 ? 0 : secs.size() - 1;
    // A section of zero width has already collapsed to a point and closes itself. Wider ends get a
    // fan from ring point 0 facing ∓y.
    if (secs[i].w <= 0.01f) continue;
    V3 out{0, end == 0 ? -1.f : 1.f, 0};
    for (int k = 1; k + 1 < sides; ++k) T(rings[i][0], rings[i][k], rings[i][k + 1], out);
  }
  return m;
}

// ---------------------------------------------------------------- game meshes

static Mesh mine() {
  // The shell is an icosphere of radius 150 using texture rows 0 to 0.75. The spikes use rows 0.78
  // to 1.
  Mesh m;
  m.name = "Mine";
  Sphere s = icosphere(2);
  for (V3 d : s.v) m.add(d * 150.f);
  for (auto& f : s.f) {
    float u[3], v[3];
    V3 dir[3] = {s.v[f[0]], s.v[f[1]], s.v[f[2]]};
    sphereUv(dir, u, v, 0.75f);
    triOut(m, f[0], f[1], f[2], u[0], v[0], u[1], v[1], u[2], v[2], (m.v[f[0]] + m.v[f[1]] + m.v[f[2]]) * (1.f / 3));
  }
  // Twelve spikes along the icosahedron's corners, their bases sunk into the shell.
  Sphere ico = icosphere(0);
  for (V3 d : ico.v) {
    // Either world axis is crossed with the spike direction, choosing whichever is not nearly
    // parallel to it, so `side` never comes from a near-zero cross product.
    V3 side = normalize(cross(d, std::fabs(d.y) < 0.9f ? V3{0, 1, 0} : V3{1, 0, 0}));
    V3 side2 = cross(d, side);
    int tip = m.add(d * 255.f);
    std::vector<int> base;
    const int n = 6;
    for (int k = 0; k < n; ++k) {
      float a = 2 * kPi * k / n;
      // The hexagon base sits 135 out with a radius of 34, so its corners lie about 139 from the
      // centre, inside the 150 shell. The uncapped base is therefore hidden.
      base.push_back(m.add(d * 135.f + side * (34.f * std::cos(a)) + side2 * (34.f * std::sin(a))));
    }
    for (int k = 0; k < n; ++k) {
      int a = base[k], b = base[(k + 1) % n];
      // `out` runs from the spike's axis to the edge's midpoint. A small push along d tilts it
      // outward to match the cone's slope.
      V3 out = (m.v[a] + m.v[b]) * 0.5f - d * 135.f;
      triOut(m, a, b, tip, float(k) / n, 1.f, float(k + 1) / n, 1.f, (k + 0.5f) / n, 0.78f, out + d * 0.3f);
    }
  }
  return m;
}

static Mesh ufo() {
  // Saucer seen from the side: its axis is model y with the dome up the screen (-y).
  std::vector<std::pair<float, float>> prof = {
      {0, -150},  {45, -143}, {85, -122}, {112, -90}, {125, -62}, {165, -52}, {260, -32},
      {345, -12}, {375, 0},   {365, 14},  {290, 36},  {170, 52},  {120, 64},  {60, 70}, {0, 72}};
  // Both profile ends have radius 0, so lathe closes the dome top at y=-150 and the underside at
  // y=72. The widest rim is 375 at y=0.
  Mesh m = lathe(prof, 28, 0.f, 1.f);
  m.name = "Ufo";
  return m;
}

static Mesh powerup() {
  // A cube showing the kind's picture on every face.
  Mesh m;
  m.name = "Powerup_Weapon";
  const float h = 80;
  V3 n[6] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
  // Each face has its own four vertices, 24 in all, so every face can show the whole picture from
  // 0 to 1.
  for (V3 d : n) {
    // `a` is model y unless the face itself faces along y, in which case it is model x. b = d×a
    // completes the square. Corner k sits at sv[k] along a and su[k] along b.
    V3 a = std::fabs(d.y) > 0.5f ? V3{1, 0, 0} : V3{0, 1, 0};
    V3 b = cross(d, a);
    int c[4];
    const float su[4] = {-1, 1, -1, 1}, sv[4] = {-1, -1, 1, 1};
    for (int k = 0; k < 4; ++k) c[k] = m.add(d * h + a * (h * sv[k]) + b * (h * su[k]));
    triOut(m, c[0], c[1], c[3], 0, 0, 1, 0, 1, 1, d);
    triOut(m, c[0], c[3], c[2], 0, 0, 1, 1, 0, 1, d);
  }
  return m;
}

static void addFins(Mesh& m, float y0, float y1, float rIn, float rOut, float tailY, float v0, float v1) {
  // Four thin fins, each a closed wedge so it shows from both sides.
  for (int k = 0; k < 4; ++k) {
    // The fins stand at 45°, 135°, 225° and 315° in the x-z plane.
    float a = kPi / 4 + k * kPi / 2;
    V3 dir{std::cos(a), 0, std::sin(a)};
    V3 side{-dir.z, 0, dir.x};
    float t = 3.f;
    // The fin outline, in order: inner edge at y0, outer edge at y1, outer edge at the tail, inner
    // edge at the tail. It is copied 3 units to each side to give it thickness.
    std::vector<V3> pts = {dir * rIn + V3{0, y0, 0}, dir * rOut + V3{0, y1, 0}, dir * rOut + V3{0, tailY, 0},
                           dir * rIn + V3{0, tailY, 0}};
    // Each fin is built in its own mesh so its indices start at 0, then append shifts them into m.
    Mesh f;
    int idx[2][4];
    for (int s = 0; s < 2; ++s)
      for (int i = 0; i < 4; ++i) idx[s][i] = f.add(pts[i] + side * (s == 0 ? t : -t));
    // u follows x only slightly around 0.5. v runs from v0 at y0 to v1 at tailY, so y0 must differ
    // from tailY.
    auto uvOf = [&](V3 p) { return std::make_pair(0.5f + p.x * 0.002f, v0 + (v1 - v0) * (p.y - y0) / (tailY - y0)); };
    auto T = [&](int a, int b, int c, V3 out) {
      auto ua = uvOf(f.v[a]), ub = uvOf(f.v[b]), uc = uvOf(f.v[c]);
      triOut(f, a, b, c, ua.first, ua.second, ub.first, ub.second, uc.first, uc.second, out);
    };
    for (int s = 0; s < 2; ++s) {
      V3 out = side * (s == 0 ? 1.f : -1.f);
      T(idx[s][0], idx[s][1], idx[s][2], out);
      T(idx[s][0], idx[s][2], idx[s][3], out);
    }
    for (int i = 0; i < 4; ++i) {
      int j = (i + 1) % 4;
      V3 e = pts[j] - pts[i];
      V3 out = cross(e, side);
      V3 c = (pts[0] + pts[1] + pts[2] + pts[3]) * 0.25f;
      // Each rim face is pointed away from the fin outline's centre, the same rule plate uses.
      if (dot(out, (pts[i] + pts[j]) * 0.5f - c) < 0) out = out * -1.f;
      T(idx[0][i], idx[0][j], idx[1][j], out);
      T(idx[0][i], idx[1][j], idx[1][i], out);
    }
    m.append(f);
  }
}

// Grows a missile and moves it back along +y (its tail), so that the body trails the point the
// game tracks and its tail meets the smoke trail the game draws about 60 units behind that point.
static void trailBehind(Mesh& m, float scale, float shift) {
  // Scales about the origin, then moves along +y. The rocket's nose at -62 moves to -62·1.8+160 =
  // 48.4 and its tail at 50 moves to 250. The nuke's fin tail at 96 moves to 96·1.2+135 = 250.2.
  for (V3& v : m.v) v = V3{v.x * scale, v.y * scale + shift, v.z * scale};
}

static Mesh rocket() {
  // The body uses texture rows 0 to 0.8 and the fins use 0.8 to 1.
  Mesh m = lathe({{0, -62}, {7, -48}, {12, -30}, {13, 30}, {11, 44}, {7, 50}, {0, 50}}, 10, 0.f, 0.8f);
  addFins(m, 18, 34, 11, 30, 50, 0.8f, 1.f);
  trailBehind(m, 1.8f, 160.f);
  m.name = "Rocket";
  return m;
}

static Mesh nuke() {
  Mesh m = lathe({{0, -105}, {14, -98}, {30, -80}, {42, -52}, {46, -20}, {44, 40}, {34, 70}, {20, 82}, {0, 84}}, 16,
                 0.f, 0.8f);
  addFins(m, 40, 70, 30, 62, 96, 0.8f, 1.f);
  trailBehind(m, 1.2f, 135.f);
  m.name = "Nuke";
  return m;
}

// ---------------------------------------------------------------- ships

struct WingDef {
  // Only the right wing is described here. ship mirrors it to make the left.
  std::vector<std::pair<float, float>> outline;  // right-hand side (x > 0)
  // Plate heights in model z, which is the ship's top.
  float zTop, zBottom;
};
struct PodDef {
  // Sideways offset of the pod. ship places it at +x and -x.
  float x;
  std::vector<Section> secs;
};
struct ShipDef {
  std::vector<Section> hull, canopy;
  std::vector<WingDef> wings;
  std::vector<PodDef> pods;
};

// Sections read {y, w, top, bottom}, with x left at 0 and y rising from nose to tail. Any name not
// matched earlier gets the Manta shape. Canopies use bottom 0, so they form a flat-bottomed bubble
// on top. Only Hornet, Warhammer and Wraith have pods.
static ShipDef shipDef(const std::string& name) {
  ShipDef d;
  if (name == "Arrow") {
    d.hull = {{-175, 0, 0, 0}, {-130, 20, 16, 12}, {-60, 34, 30, 20}, {40, 40, 30, 22}, {120, 34, 24, 18}, {150, 28, 18, 14}};
    d.canopy = {{-120, 0, 0, 0}, {-95, 12, 36, 0}, {-45, 16, 44, 0}, {0, 12, 36, 0}, {20, 0, 28, 0}};
    d.wings = {{{{30, -30}, {150, 90}, {152, 122}, {120, 126}, {30, 112}}, 8, -6}};
  } else if (name == "Hornet") {
    d.hull = {{-195, 0, 0, 0}, {-150, 14, 12, 10}, {-70, 24, 22, 16}, {40, 30, 24, 18}, {120, 24, 18, 14}, {145, 20, 14, 12}};
    d.canopy = {{-130, 0, 0, 0}, {-100, 10, 28, 0}, {-60, 13, 34, 0}, {-25, 10, 28, 0}, {-5, 0, 22, 0}};
    d.wings = {{{{22, 0}, {110, -50}, {130, -40}, {120, 40}, {22, 70}}, 6, -5}};
    d.pods = {{125, {{-95, 0, 0, 0}, {-70, 9, 9, 9}, {20, 11, 11, 11}, {40, 8, 8, 8}}}};
  } else if (name == "Warhammer") {
    d.hull = {{-185, 0, 0, 0}, {-140, 30, 20, 14}, {-40, 58, 40, 26}, {60, 62, 40, 28}, {140, 50, 30, 22}, {160, 44, 24, 18}};
    d.canopy = {{-95, 0, 0, 0}, {-70, 18, 50, 0}, {-20, 22, 58, 0}, {20, 16, 50, 0}, {40, 0, 40, 0}};
    d.wings = {{{{50, -20}, {150, 10}, {158, 60}, {150, 100}, {50, 110}}, 12, -10}};
    d.pods = {{112, {{-60, 0, 0, 0}, {-40, 22, 20, 20}, {130, 26, 24, 24}, {165, 22, 20, 20}}}};
  } else if (name == "Wraith") {
    d.hull = {{-200, 0, 0, 0}, {-150, 12, 10, 8}, {-60, 22, 22, 14}, {60, 26, 24, 16}, {140, 20, 18, 12}};
    d.canopy = {{-110, 0, 0, 0}, {-85, 9, 28, 0}, {-45, 12, 34, 0}, {-15, 9, 28, 0}, {0, 0, 22, 0}};
    d.wings = {{{{20, 40}, {135, 120}, {140, 150}, {110, 150}, {20, 130}}, 5, -4}};
    d.pods = {{45, {{30, 0, 0, 0}, {50, 14, 14, 12}, {150, 17, 16, 14}, {175, 15, 14, 12}}}};
  } else {  // Manta: a flying wing
    d.hull = {{-150, 0, 0, 0}, {-110, 28, 18, 12}, {-30, 46, 30, 18}, {70, 44, 26, 16}, {130, 34, 18, 12}};
    d.canopy = {{-100, 0, 0, 0}, {-75, 14, 34, 0}, {-30, 18, 40, 0}, {10, 12, 32, 0}, {25, 0, 26, 0}};
    d.wings = {{{{40, -80}, {160, 40}, {165, 95}, {130, 110}, {95, 80}, {40, 110}}, 9, -7}};
  }
  return d;
}

// Interpolates the canopy's half width between the two sections that bracket y, in shipDef's
// unscaled units. It returns 0 outside the canopy. For Arrow at y=-70 the bracketing sections are
// -95 (12) and -45 (16), so t = 0.5 and the result is 14. The sections must rise in y.
float canopyHalfWidth(const std::string& shipName, float y) {
  const std::vector<Section> c = shipDef(shipName).canopy;
  for (size_t i = 0; i + 1 < c.size(); ++i)
    if (y >= c[i].y && y <= c[i + 1].y) {
      float t = (y - c[i].y) / (c[i + 1].y - c[i].y);
      return c[i].w + (c[i + 1].w - c[i].w) * t;
    }
  return 0;
}

static Mesh ship(const std::string& name) {
  ShipDef d = shipDef(name);
  const float W = kSkinHalfWidth, L = kSkinHalfLength;
  // A single top-down projection maps x over ±W and y over ±L onto 0 to 1. Hull, canopy, wings and
  // pods therefore all draw from one skin texture.
  auto uv = [&](V3 p) { return std::make_pair((p.x + W) / (2 * W), (p.y + L) / (2 * L)); };
  Mesh m = loft(d.hull, 10, uv);
  Mesh can = loft(d.canopy, 8, uv);
  m.append(can);
  for (const WingDef& w : d.wings) {
    Mesh r = plate(w.outline, w.zTop, w.zBottom, uv);
    Mesh l = r;
    // Mirroring in x also swaps corners, through transform's winding test, so the left wing still
    // faces outward.
    l.transform(-1, 1, 1, {});
    for (Poly& p : l.p)
      for (Corner& c : p.c) c.u = 1.f - c.u;
    m.append(r);
    m.append(l);
  }
  for (const PodDef& pd : d.pods)
    for (float s : {1.f, -1.f}) {
      std::vector<Section> secs = pd.secs;
      for (Section& q : secs) q.x = pd.x * s;
      m.append(loft(secs, 8, uv));
    }
  m.name = name;
  return m;
}

// ---------------------------------------------------------------- catalogue

void makeMeshes(Output& out, Catalogue& cat, const std::vector<ShipInfo>& ships) {
  // Both the written file and the catalogue entry hold the scaled mesh. The catalogue also
  // records, under the same path, the texture the mesh is shown with.
  auto put = [&](const std::string& path, Mesh m, const std::string& tex) {
    // Shapes are modelled at ten times their file size; the game shows a file coordinate c
    // at c x 2 (enemies, ships, shots) or c x 3 (power-ups), its placement scale.
    m.transform(0.1f, 0.1f, 0.1f, {});
    out.write(path, meshFileText(m));
    cat.meshes.emplace_back(path, std::move(m));
    cat.meshTexture[path] = tex;
  };
  put("\\Objects\\Rock_Large.mesh", rock("Rock_Large", 560, 2, 101), "\\Textures\\Levels\\KesslerBelt\\Rock.jpg");
  put("\\Objects\\Rock_Med.mesh", rock("Rock_Med", 335, 2, 202), "\\Textures\\Levels\\CryoDrift\\Rock.jpg");
  // The small rock uses one subdivision level (80 faces) where the others use two (320).
  put("\\Objects\\Rock_Small.mesh", rock("Rock_Small", 118, 1, 303), "\\Textures\\Default.jpg");
  put("\\Objects\\Mine.mesh", mine(), "\\Textures\\Levels\\KesslerBelt\\Mine.jpg");
  put("\\Objects\\Ufo.mesh", ufo(), "\\Textures\\Levels\\KesslerBelt\\Ufo.jpg");
  put("\\Objects\\Powerup_Weapon.mesh", powerup(), "\\Textures\\Powerups\\Weapon.jpg");
  put("\\Objects\\Rocket.mesh", rocket(), "\\Textures\\Weapons\\Rocket.jpg");
  put("\\Objects\\Nuke.mesh", nuke(), "\\Textures\\Weapons\\Nuke.jpg");
  for (const ShipInfo& s : ships) put(s.mesh, ship(s.name), s.skin);
}

// ---------------------------------------------------------------- 3D background maps

static Mesh worldSphere(const std::string& name, V3 c, float r, int levels, const std::string& tex, V3 squash = {1, 1, 1}) {
  Sphere s = icosphere(levels);
  Mesh m;
  m.name = name;
  m.pivot = c;
  for (V3 d : s.v) m.add(c + V3{d.x * squash.x, d.y * squash.y, d.z * squash.z} * r);
  for (auto& f : s.f) {
    float u[3], v[3];
    V3 dir[3] = {s.v[f[0]], s.v[f[1]], s.v[f[2]]};
    sphereUv(dir, u, v);
    triOut(m, f[0], f[1], f[2], u[0], v[0], u[1], v[1], u[2], v[2], (m.v[f[0]] + m.v[f[1]] + m.v[f[2]]) * (1.f / 3) - c);
  }
  for (Poly& p : m.p) p.texture = tex;
  return m;
}

// A grid sheet facing the camera (+x), spanning a rectangle of the y-z plane at depth x.
static Mesh sheet(const std::string& name, float x, float y0, float y1, float z0, float z1, int ny, int nz,
                  const std::string& tex, bool additive, float bend = 0) {
  // The grid has (ny+1)×(nz+1) vertices. ny and nz must be at least 1.
  Mesh m;
  m.name = name;
  m.pivot = {x, (y0 + y1) / 2, (z0 + z1) / 2};
  std::vector<std::vector<int>> g(ny + 1, std::vector<int>(nz + 1));
  for (int i = 0; i <= ny; ++i)
    for (int k = 0; k <= nz; ++k) {
      float fy = float(i) / ny, fz = float(k) / nz;
      // Bend pushes the inner points toward -x, away from the camera, while the edges stay at x.
      // With bend 300 the centre sits at x-300 and the middle of an edge at x-150.
      float cx = x - bend * std::sin(fz * kPi) * 0.5f - bend * std::sin(fy * kPi) * 0.5f;
      g[i][k] = m.add({cx, y0 + (y1 - y0) * fy, z0 + (z1 - z0) * fz});
    }
  // Picture top-left (0,0) is the sheet's top (smallest y) at the screen's left (largest z).
  for (int i = 0; i < ny; ++i)
    for (int k = 0; k < nz; ++k) {
      float tv0 = float(i) / ny, tv1 = float(i + 1) / ny;
      float tu0 = 1.f - float(k) / nz, tu1 = 1.f - float(k + 1) / nz;
      int a = g[i][k], b = g[i][k + 1], c = g[i + 1][k], d = g[i + 1][k + 1];
      triOut(m, a, b, d, tu0, tv0, tu1, tv0, tu1, tv1, {1, 0, 0});
      triOut(m, a, d, c, tu0, tv0, tu1, tv1, tu0, tv1, {1, 0, 0});
    }
  for (Poly& p : m.p) {
    p.texture = tex;
    // Sheets are always written with cull 1, and the alpha flag follows `additive`.
    p.cull = 1;
    p.alpha = additive;
  }
  return m;
}

// A flat ring (planetary ring, station rim) around centre c in the plane spanned by a and b.
static Mesh annulus(const std::string& name, V3 c, V3 a, V3 b, float r0, float r1, int seg, const std::string& tex) {
  // The ring is a circle only when a and b are perpendicular unit vectors. Faces point along a×b.
  // It is always written with cull 1 and alpha set.
  Mesh m;
  m.name = name;
  m.pivot = c;
  std::vector<int> in, outer;
  // seg+1 points make the last spoke coincide with the first, so u can end at 4 (the texture
  // repeats four times around) without wrapping. v runs from 0 inside to 1 outside.
  for (int k = 0; k <= seg; ++k) {
    float t = 2 * kPi * k / seg;
    V3 d = a * std::cos(t) + b * std::sin(t);
    in.push_back(m.add(c + d * r0));
    outer.push_back(m.add(c + d * r1));
  }
  for (int k = 0; k < seg; ++k) {
    float u0 = float(k) / seg * 4, u1 = float(k + 1) / seg * 4;
    V3 n = cross(a, b);
    triOut(m, in[k], outer[k], outer[k + 1], u0, 0, u0, 1, u1, 1, n);
    triOut(m, in[k], outer[k + 1], in[k + 1], u0, 0, u1, 1, u1, 0, n);
  }
  for (Poly& p : m.p) {
    p.texture = tex;
    p.cull = 1;
    p.alpha = true;
  }
  return m;
}

static Mesh torus(const std::string& name, V3 c, float R, float r, int seg, int sides, const std::string& tex) {
  // Ring around the x axis, facing the camera.
  Mesh m;
  m.name = name;
  m.pivot = c;
  std::vector<std::vector<int>> g(seg, std::vector<int>(sides));
  for (int i = 0; i < seg; ++i)
    for (int k = 0; k < sides; ++k) {
      float a = 2 * kPi * i / seg, b = 2 * kPi * k / sides;
      V3 radial{0, std::cos(a), std::sin(a)};
      // The ring's centre line lies in the y-z plane at radius R. The tube circle of radius r lies
      // in the plane of that radial direction and x.
      g[i][k] = m.add(c + radial * (R + r * std::cos(b)) + V3{r * std::sin(b), 0, 0});
    }
  for (int i = 0; i < seg; ++i)
    for (int k = 0; k < sides; ++k) {
      int i2 = (i + 1) % seg, k2 = (k + 1) % sides;
      // u repeats six times around the ring and v once around the tube. Indices wrap with modulo,
      // and per-corner texture coordinates let the last cell use u=6 on vertices shared with u=0.
      float u0 = float(i) / seg * 6, u1 = float(i + 1) / seg * 6, v0 = float(k) / sides, v1 = float(k + 1) / sides;
      float a = 2 * kPi * (i + 0.5f) / seg;
      V3 ringCentre = c + V3{0, std::cos(a), std::sin(a)} * R;
      V3 mid = (m.v[g[i][k]] + m.v[g[i2][k2]]) * 0.5f;
      // `out` runs from the tube's centre, at the cell's middle angle, to the cell's diagonal
      // midpoint, which points out of the tube.
      triOut(m, g[i][k], g[i2][k], g[i2][k2], u0, v0, u1, v0, u1, v1, mid - ringCentre);
      triOut(m, g[i][k], g[i2][k2], g[i][k2], u0, v0, u1, v1, u0, v1, mid - ringCentre);
    }
  for (Poly& p : m.p) p.texture = tex;
  return m;
}

// Produces "path;texture=T;Scale(s,s,s);Rotation(x,y,z);Pos(x,y,z);" with a uniform scale and
// every number in fixed-point form.
static std::string meshLine(const std::string& mesh, const std::string& tex, float scale, V3 rot, V3 pos) {
  return mesh + ";texture=" + tex + ";Scale(" + fixedText(scale) + "," + fixedText(scale) + "," + fixedText(scale) +
         ");Rotation(" + fixedText(rot.x) + "," + fixedText(rot.y) + "," + fixedText(rot.z) + ");Pos(" +
         fixedText(pos.x) + "," + fixedText(pos.y) + "," + fixedText(pos.z) + ");";
}

void makeMaps(Output& out, Catalogue& cat, const std::vector<LevelInfo>& levels) {
  for (const LevelInfo& L : levels) {
    std::string t = "\\Textures\\Levels\\" + L.id + "\\";
    std::vector<Mesh> objs;
    std::vector<std::string> lines;
    // Seeding from the level's id fixes each level's debris. Changing the number or order of draws
    // moves every rock drawn after it.
    Rng rng("map " + L.id);
    // Every map starts with a far backdrop filling the whole view.
    objs.push_back(sheet("Backdrop", -7000, -8000, 8000, -8000, 8000, 1, 1, L.background, false));
    auto debris = [&](int n, float xMin, float xMax, float scale) {
      for (int i = 0; i < n; ++i) {
        const char* meshes[] = {"\\Objects\\Rock_Large.mesh", "\\Objects\\Rock_Med.mesh"};
        // Each rock takes, in order, a position, three rotations (0 to 6.28), a mesh choice and a
        // scale factor of 0.7 to 1.3 times `scale`.
        V3 pos{float(rng.range(xMin, xMax)), float(rng.range(-2600, 2600)), float(rng.range(-3400, 3400))};
        V3 rot{float(rng.range(0, 6.28)), float(rng.range(0, 6.28)), float(rng.range(0, 6.28))};
        lines.push_back(meshLine(meshes[rng.below(2)], L.rockTex, scale * float(rng.range(0.7, 1.3)), rot, pos));
      }
    };
    // Each known id gets its own scenery, and any other id gets the station.
    if (L.id == "KesslerBelt") {
      objs.push_back(worldSphere("GasGiant", {-5200, 1500, -2600}, 2100, 3, t + "Planet.jpg"));
      objs.push_back(annulus("PlanetRing", {-5200, 1500, -2600}, normalize({0.25f, 0.35f, 1}), normalize({0.3f, -1, 0.2f}),
                             2600, 4200, 64, t + "Ring.jpg"));
      Mesh dust = sheet("DustLane", -3200, -1800, 200, -3600, 3600, 4, 10, t + "Haze.jpg", true, 300);
      // The wave value is two fixed-point numbers joined by a comma.
      dust.wave = fixedText(0.12f) + "," + fixedText(70);
      objs.push_back(dust);
      debris(10, -3800, -2200, 5.f);
    } else if (L.id == "CryoDrift") {
      objs.push_back(worldSphere("IcePlanet", {-5600, -1900, 2800}, 2400, 3, t + "Planet.jpg"));
      objs.push_back(worldSphere("Moon", {-4200, 1700, -3300}, 520, 2, t + "Moon.jpg"));
      for (int i = 0; i < 2; ++i) {
        // For i=0 the sheet sits at x=-3000 spanning y -2600..600 and z -4200..3000. For i=1 it
        // sits at x=-3600 spanning y -1700..1500 and z -3000..4200.
        Mesh aurora = sheet(i == 0 ? "AuroraA" : "AuroraB", -3000 - 600 * i, -2600 + 900 * i, 600 + 900 * i,
                            -4200 + 1200 * i, 3000 + 1200 * i, 3, 12, t + "Aurora.jpg", true, 500);
        aurora.wave = fixedText(0.1f + 0.04f * i) + "," + fixedText(110);
        objs.push_back(aurora);
      }
      debris(8, -3600, -2000, 4.5f);
    } else if (L.id == "EmberReach") {
      objs.push_back(worldSphere("Sun", {-6000, -2200, -2400}, 2300, 3, t + "Sun.jpg"));
      Mesh corona = sheet("Corona", -3700, -6200, 1800, -6400, 1600, 8, 8, t + "Corona.jpg", true, 0);
      corona.wave = fixedText(0.15f) + "," + fixedText(90);
      objs.push_back(corona);
      objs.push_back(worldSphere("LavaMoon", {-3800, 1900, 2600}, 650, 2, t + "Moon.jpg"));
      debris(12, -3400, -1800, 5.f);
    } else {
      V3 c{-4600, 1200, 1600};
      objs.push_back(torus("StationRing", c, 1500, 160, 40, 8, t + "Hull.jpg"));
      objs.push_back(worldSphere("StationHub", c, 380, 2, t + "Hull.jpg", {1.4f, 1, 1}));
      for (int k = 0; k < 4; ++k) {  // spokes as thin boxes
        float a = kPi / 4 + k * kPi / 2;
        V3 dir{0, std::cos(a), std::sin(a)}, side{0, -std::sin(a), std::cos(a)};
        Mesh s;
        s.name = "Spoke" + std::to_string(k);
        s.pivot = c;
        V3 p0 = c + dir * 360, p1 = c + dir * 1400;
        int q[8];
        for (int i = 0; i < 8; ++i) {
          // The corner index is bit-coded: 4 picks the outer end p1 over the hub end p0, 1 picks
          // +50 along `side`, and 2 picks +50 in x.
          V3 p = (i & 4) ? p1 : p0;
          q[i] = s.add(p + side * ((i & 1) ? 50.f : -50.f) + V3{(i & 2) ? 50.f : -50.f, 0, 0});
        }
        // Splits a quad a,b,c,d into triangles a,b,d and a,d,c.
        auto face = [&](int a_, int b_, int c_, int d_, V3 o) {
          triOut(s, q[a_], q[b_], q[d_], 0, 0, 1, 0, 1, 1, o);
          triOut(s, q[a_], q[d_], q[c_], 0, 0, 1, 1, 0, 1, o);
        };
        // These four faces share bit 2, bit 2 clear, bit 1 and bit 1 clear respectively. The two
        // ends along `dir` are left open.
        face(2, 3, 6, 7, {1, 0, 0});
        face(0, 1, 4, 5, {-1, 0, 0});
        face(1, 3, 5, 7, side);
        face(0, 2, 4, 6, side * -1.f);
        for (Poly& p : s.p) p.texture = t + "Hull.jpg";
        objs.push_back(s);
      }
      // The glow ring sits 30 units nearer the camera than the station's centre.
      objs.push_back(annulus("StationGlow", c + V3{30, 0, 0}, {0, 1, 0}, {0, 0, 1}, 1250, 1420, 48, t + "Glow.jpg"));
      Mesh field = sheet("EnergyField", -2900, -2800, 2800, -4200, 4200, 6, 12, t + "Field.jpg", true, 200);
      field.wave = fixedText(0.1f) + "," + fixedText(60);
      objs.push_back(field);
      debris(6, -3600, -2200, 4.5f);
    }
    // The catalogue keeps, under the map's path, both the object meshes and the placement lines
    // that were written.
    out.write(L.map3d, mapFileText(objs, lines));
    cat.maps.emplace_back(L.map3d, objs);
    cat.mapMeshLines.emplace_back(L.map3d, lines);
  }
}

}  // namespace cg
