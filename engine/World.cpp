/*
 * Builds the world's object list from a line-based map text, loads the mesh files that text names,
 * sways the vertices of waving objects and draws every visible polygon as a triangle strip. Parse
 * opens a LoadScope, charges the text to a byte budget and hands it to ParseText. ParseText
 * follows the sections and passes each line of the requested kind to ParseLine, which adds
 * objects, vertices, polygons and waves to the current object. A mesh line goes through LoadMesh
 * back into ParseText under the same budget, and is rolled back unless it yields exactly one
 * object. Update writes the swayed positions into ModelVertices, which Draw uses for waving
 * objects.
 */
#include "engine/World.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/Textures.h"
#include "engine/V3DMath.h"
#include "platform/DataPath.h"

namespace dl2 {

void ApplyPolygonStates(IRenderDevice& dev, TVorak3D_Textures& textures,
                        const TVorak3D_Polygon& p, int renderMode) {
    // Modes 0 and 1 bind the polygon's texture. Other modes leave the binding as it is, which in
    // Draw is the "none" set at its start.
    if (renderMode == 0 || renderMode == 1) textures.SelectTexture(p.TextureId);
    dev.SetRenderState(D3DRS_CULLMODE, uint32_t(p.Cull));
    // Alpha polygons add to what is behind them (ONE, ONE). Other polygons only switch blending
    // off and leave the factors as they were.
    dev.SetRenderState(D3DRS_ALPHABLENDENABLE, p.Alpha ? 1 : 0);
    if (p.Alpha) {
        dev.SetRenderState(D3DRS_SRCBLEND, D3DBLEND_ONE);
        dev.SetRenderState(D3DRS_DESTBLEND, D3DBLEND_ONE);
    }
}

namespace {

// Corners past this count are dropped in Draw.
constexpr int kMaxCorners = 11;
// A mesh file may name meshes itself; this stops a file that names itself.
constexpr int kMaxMeshDepth = 8;

bool Contains(const std::string& s, char c) { return s.find(c) != std::string::npos; }

// Calls f with every item of text that a ';' ends (what follows the last ';' is no item), in
// one pass over the text however long it is.
// f returns false to stop.
template <typename F>
void ForEachItem(const std::string& text, F&& f) {
    size_t start = 0;
    // For example, "a;b;c" gives "a" and "b", and "a;b;" gives the same two.
    for (size_t end = text.find(';'); end != std::string::npos; end = text.find(';', start)) {
        if (!f(text.substr(start, end - start))) return;
        start = end + 1;
    }
}

uint32_t PackAmbient(const Vec3& c) {
    // Channels outside 0..255 are clamped, with no fold-back.
    auto channel = [](float v) {
        int64_t r = RoundHalfEven(double(v));
        return int(std::clamp<int64_t>(r, 0, 255));
    };
    return RGBColor(channel(c.x), channel(c.y), channel(c.z));
}

}  // namespace

TVorak3D_World::TVorak3D_World(ILog& log, Random& random, const std::string& dataPath)
    : DataPath(dataPath), log_(log), random_(random) {}

int TVorak3D_World::AddObject() {
    Objects.emplace_back();
    return int(Objects.size()) - 1;
}

// The three arrays grow together, so any vertex index is valid in Vertices, ModelVertices and Wave
// alike.
int TVorak3D_World::AddVertex(int object) {
    if (object < 0 || object >= Count()) return -1;
    TVorak3D_Object& o = Objects[size_t(object)];
    o.Vertices.emplace_back();
    o.ModelVertices.emplace_back();
    o.Wave.emplace_back();
    return int(o.Vertices.size()) - 1;
}

int TVorak3D_World::AddPolygon(int object) {
    if (object < 0 || object >= Count()) return -1;
    TVorak3D_Object& o = Objects[size_t(object)];
    o.Polygons.emplace_back();
    return int(o.Polygons.size()) - 1;
}

void TVorak3D_World::AddVertexRef(TVorak3D_Polygon& polygon, int vertexIndex, float tu, float tv) {
    // The index is not checked here; Draw leaves out corners that do not name an existing vertex.
    polygon.VertexRefs.push_back(TVorak3D_VertexRef{vertexIndex, tu, tv});
}

void TVorak3D_World::DeleteObject(int index) {
    if (index < 0 || index >= Count()) return;
    Objects.erase(Objects.begin() + index);
}

void TVorak3D_World::Clear() { Objects.clear(); }

// Open loads share one budget, set afresh when the outermost load starts.
struct TVorak3D_World::LoadScope {
    explicit LoadScope(TVorak3D_World& w) : world(w) {
        // Only the outermost scope resets the budget, so every mesh opened from inside a load
        // charges the same total. Once exceeded, the budget stays exceeded until the next
        // outermost load.
        if (world.openLoads_++ == 0) world.budget_ = LoadBudget{};
    }
    ~LoadScope() { --world.openLoads_; }
    TVorak3D_World& world;
};

bool TVorak3D_World::Charge(int64_t bytes) {
    if (budget_.exceeded) return false;
    budget_.bytes += bytes;
    // The charge that crosses the limit is still added and ends the load. Later calls return false
    // without adding anything.
    if (budget_.bytes > kMaxLoadBytes) {
        budget_.exceeded = true;
        log_.AddLine("ERROR LOADING MAP : LOAD TOO LARGE");
    }
    return !budget_.exceeded;
}

void TVorak3D_World::Parse(const std::string& text, WorldSection section) {
    LoadScope scope(*this);
    if (!Charge(int64_t(text.size()))) return;
    ParseText(text, section, nullptr, nullptr);
}

void TVorak3D_World::ParseText(const std::string& text, WorldSection section, int* objectLines,
                               int* firstObject) {
    // Lines before any section header, or after END}, are skipped.
    bool inSection = false;
    int current = -1;
    int lines = 0;
    ForEachLine(text, [&](const std::string& line) {
        if (budget_.exceeded) return false;
        // A header of the other kind neither opens nor closes a section.
        if (line == "{?WORLD") {
            if (section == WorldSection::World) {
                inSection = true;
                current = -1;
            }
            return true;
        }
        if (line == "{?OBJECT") {
            if (section == WorldSection::Object) {
                inSection = true;
                current = -1;
            }
            return true;
        }
        if (line == "END}") {
            inSection = false;
            current = -1;
            return true;
        }
        if (!inSection) return true;
        int before = lines;
        ParseLine(line, section, current, lines);
        // Records the first object this text created, seen as the object count rising during this
        // line.
        if (lines != before && firstObject && *firstObject < 0) *firstObject = current;
        return true;
    });
    if (objectLines) *objectLines = lines;
}

void TVorak3D_World::ParseLine(const std::string& line, WorldSection section, int& current,
                               int& objectLines) {
    // Only the first '=' splits a line, so the value may hold more '=' signs. The key ignores
    // case, but the value is kept as written.
    if (!Contains(line, '=')) return;
    SplitResult kv = SplitAt(line, '=');
    const std::string key = LowerCase(kv.head);
    std::string value = kv.tail;
    try {
        if (key == "mesh") {
            LoadMesh(value);
        } else if (key == "object") {
            // An object is charged its struct size plus its name.
            if (!Charge(int64_t(sizeof(TVorak3D_Object) + value.size()))) return;
            current = AddObject();
            ++objectLines;
            TVorak3D_Object& o = Objects[size_t(current)];
            o.Name = value;
            // Objects from an object section become instances with a scale of 1; objects from the
            // world keep their defaults.
            if (section == WorldSection::Object) {
                o.IsInstance = true;
                o.Scale = Vec3(1, 1, 1);
            }
        } else if (key == "vector" || key == "polygon" || key == "animations") {
            // current is reset at each header and each END}, so these lines need an object line
            // before them in the same section.
            if (current < 0 || current >= Count()) {
                log_.AddLine("ERROR LOADING MAP : NO OBJECT FOR LINE");
                log_.AddDetail("ERROR LOADING MAP. Error on : " + kv.head);
                return;
            }
            if (key == "vector") {
                ForEachItem(value, [&](const std::string& item) {
                    // Each ';'-ended item is one vertex, charged three Vec3s for the three arrays
                    // it grows.
                    if (!Charge(3 * int64_t(sizeof(Vec3)))) return false;
                    int v = AddVertex(current);
                    // The vertex stays (as zero) when its text does not convert.
                    Objects[size_t(current)].Vertices[size_t(v)] = ParseVector3(item);
                    return true;
                });
            } else if (key == "polygon") {
                if (!Charge(int64_t(sizeof(TVorak3D_Polygon)))) return;
                int p = AddPolygon(current);
                // tu and tv carry over between corners. In "V0(0,0);V1(,100000);", the second
                // corner keeps tu 0 from the first and gets tv 1.
                float tu = 0, tv = 0;
                ForEachItem(value, [&](const std::string& item) {
                    if (!Charge(int64_t(sizeof(TVorak3D_VertexRef) + item.size()))) return false;
                    TVorak3D_Polygon& poly = Objects[size_t(current)].Polygons[size_t(p)];
                    if (Contains(item, '=')) {
                        SplitResult f = SplitAt(item, '=');
                        std::string fk = LowerCase(f.head);
                        if (fk == "texture") {
                            // Only the name is stored; -1 leaves the id to be resolved elsewhere.
                            poly.TextureId = -1;
                            poly.TextureName = f.tail;
                        } else if (fk == "alpha") {
                            poly.Alpha = LowerCase(f.tail) == "true";
                        } else if (fk == "cull") {
                            // Numbers outside 1..3 are ignored, and text that is not a number ends
                            // the line through ConversionError.
                            int c = StrToInt(f.tail);
                            if (c >= 1 && c <= 3) poly.Cull = c;
                        }
                    } else if (!item.empty() && item[0] == 'V') {
                        size_t paren = item.find('(', 1);
                        if (paren == std::string::npos) return true;
                        // For example, "V12(0,0)" gives index 12. The index is not checked against
                        // the object's vertices here.
                        int index = StrToInt(item.substr(1, paren - 1));
                        ParseVector2(item, tu, tv);
                        AddVertexRef(poly, index, tu, tv);
                    }
                    return true;
                });
            } else {
                ForEachItem(value, [&](const std::string& item) {
                    // An item without '=' has an empty head and is skipped, as is any key other
                    // than wave.
                    SplitResult f = SplitAt(item, '=');
                    if (LowerCase(f.head) == "wave") {
                        // A wave touches every vertex of the object: charged as the time it takes.
                        const size_t n = Objects[size_t(current)].Wave.size();
                        if (!Charge(int64_t(n * sizeof(Vec3) + item.size()))) return false;
                        float rate = 0, amplitude = 0;
                        ParseVector2(f.tail, rate, amplitude);
                        SetWave(current, rate, amplitude);
                    }
                    return true;
                });
            }
        }
    } catch (const ConversionError&) {
        log_.AddLine("ERROR LOADING MAP : INVALLID MAP DATA");
        log_.AddDetail("ERROR LOADING MAP. Error on : " + kv.head);
    } catch (const std::exception&) {
        log_.AddLine("ERROR ON LOADING MAP");
    }
}

// Reads "file;texture=name;scale;rotation;position;". For example,
// "m;texture=t;(100000,100000,100000);(0,0,0);(0,500000,0);" gives scale 1, no rotation and
// position (0, 5, 0). A missing vector field throws ConversionError before any scope opens, and
// ParseLine catches it.
int TVorak3D_World::LoadMesh(const std::string& meshLine) {
    SplitResult f = SplitAt(meshLine, ';');
    const std::string file = f.head;
    f = SplitAt(f.tail, ';');
    const std::string texture = SplitAt(f.head, '=').tail;
    f = SplitAt(f.tail, ';');
    const Vec3 scale = ParseVector3(f.head);
    f = SplitAt(f.tail, ';');
    const Vec3 rotation = ParseVector3(f.head);
    f = SplitAt(f.tail, ';');
    const Vec3 position = ParseVector3(f.head);

    LoadScope scope(*this);
    // A budget already spent by an outer load stops nested meshes at once.
    if (budget_.exceeded) return -1;
    if (!DataFileExists(DataPath, file)) {
        log_.AddLine("Mesh not found: " + file);
        return -1;
    }
    if (meshDepth_ >= kMaxMeshDepth) {
        log_.AddLine("ERROR LOADING MESH : MESHES NESTED TOO DEEP : " + file);
        return -1;
    }
    // Files that name each other multiply: bound the loads of one outermost load as well.
    if (++budget_.loads > kMaxMeshLoads) {
        budget_.exceeded = true;
        log_.AddLine("ERROR LOADING MESH : TOO MANY MESHES : " + file);
        return -1;
    }
    std::string text;
    // Reading stops at kMaxLoadBytes, and the text is then charged to the shared budget.
    if (!ReadWholeFile(ResolveDataPath(DataPath, file), text, size_t(kMaxLoadBytes)) ||
        !Charge(int64_t(text.size()))) {
        log_.AddLine("ERROR LOADING MESH : FILE TOO LARGE : " + file);
        return -1;
    }

    // The rollbacks below erase from here, which also removes the objects of any meshes this one
    // named.
    const size_t start = Objects.size();
    int objectLines = 0, first = -1;
    ++meshDepth_;
    try {
        ParseText(text, WorldSection::Object, &objectLines, &first);
    } catch (...) {
        // Depth and objects are restored before the exception travels on to the caller.
        --meshDepth_;
        Objects.erase(Objects.begin() + long(start), Objects.end());
        throw;
    }
    --meshDepth_;
    // A load cut off by the budget leaves nothing of its own, nor of the meshes it named.
    if (budget_.exceeded) {
        Objects.erase(Objects.begin() + long(start), Objects.end());
        return -1;
    }
    // A mesh is one object; anything else would place whatever object happens to be last.
    if (objectLines != 1 || first < 0 || first >= Count()) {
        Objects.erase(Objects.begin() + long(start), Objects.end());
        log_.AddLine("ERROR LOADING MESH : ONE OBJECT EXPECTED : " + file);
        return -1;
    }
    TVorak3D_Object& o = Objects[size_t(first)];
    // The mesh's own coordinates become the model copy, and PlaceObject rebuilds Vertices from it.
    o.ModelVertices = o.Vertices;
    o.IsInstance = true;
    o.MeshName = file;
    o.TextureName = texture;
    o.Scale = scale;
    o.Position = position;
    o.Rotation = rotation;
    PlaceObject(first);
    return first;
}

bool TVorak3D_World::PlaceObject(int index) {
    if (index < 0 || index >= Count()) return false;
    TVorak3D_Object& o = Objects[size_t(index)];
    if (!o.IsInstance) return false;
    // Placing an object ends any wave on it, and every polygon takes the object's texture name.
    o.WaveOn = false;
    for (auto& p : o.Polygons) p.TextureName = o.TextureName;
    const size_t n = std::min(o.Vertices.size(), o.ModelVertices.size());
    for (size_t k = 0; k < n; ++k) o.Vertices[k] = VectorAdd(o.ModelVertices[k], o.Position);
    // Vertex 0 is the pivot: it stays at ModelVertices[0] + Position. For example, model (0,0,0)
    // and (1,0,0) with position (5,0,0) and scale (2,1,1) give (5,0,0) and (7,0,0).
    for (size_t k = 1; k < n; ++k) {
        o.Vertices[k] = ScaleAround(o.Vertices[0], o.Vertices[k], o.Scale);
        o.Vertices[k] = RotateAround(o.Vertices[0], o.Vertices[k], o.Rotation);
    }
    return true;
}

void TVorak3D_World::SetWave(int index, float rate, float amplitude) {
    if (index < 0 || index >= Count()) return;
    TVorak3D_Object& o = Objects[size_t(index)];
    // Without vertices there is no entry 0 to hold the wave, and nothing that could sway.
    if (o.Wave.empty()) return;
    o.WaveOn = true;
    o.Wave[0].x = rate;
    o.Wave[0].y = amplitude;
    // For example, rate 2.5 gives a range of 250. Each axis of every other vertex gets
    // random_.Next(250) divided by 100 as its frequency.
    int64_t range = RoundHalfEven(double(rate) * 100.0);
    range = std::clamp<int64_t>(range, 0, std::numeric_limits<int32_t>::max());
    for (size_t k = 1; k < o.Wave.size(); ++k) {
        // The flag is only set when there is a second vertex, so a one-vertex object is never
        // moved by Update.
        o.WaveFlags |= 1;
        float x = float(random_.Next(range)) / 100.0f;
        float y = float(random_.Next(range)) / 100.0f;
        float z = float(random_.Next(range)) / 100.0f;
        o.Wave[k] = Vec3(x, y, z);
    }
}

void TVorak3D_World::Update(float dt) {
    // Time only grows, and the sway of every vertex is computed from it afresh on each call.
    Time += dt;
    for (auto& o : Objects) {
        if (!o.WaveOn || !(o.WaveFlags & 1) || o.Wave.empty()) continue;
        const float amplitude = o.Wave[0].y;
        const size_t n = std::min({o.Vertices.size(), o.ModelVertices.size(), o.Wave.size()});
        for (size_t k = 1; k < n; ++k) {
            const Vec3& w = o.Wave[k];
            const Vec3& v = o.Vertices[k];
            Vec3& m = o.ModelVertices[k];
            // The frequency set in SetWave is divided by 100 once more here. For example, a
            // frequency of 1.5 at Time 100 gives sin(1.5) x amplitude. Vertex 0 is never moved.
            m.x = float(v.x + std::sin(double(Time) * w.x / 100.0) * amplitude);
            m.y = float(v.y + std::sin(double(Time) * w.y / 100.0) * amplitude);
            m.z = float(v.z + std::sin(double(Time) * w.z / 100.0) * amplitude);
        }
    }
}

void TVorak3D_World::Draw(ISurface& surface, TVorak3D_Textures& textures, int renderMode) {
    IRenderDevice& dev = surface.Device();
    VertexWorld buffer[kMaxCorners];
    // Starts with no texture bound, which mode 2 keeps for every polygon.
    textures.SelectTexture(-1);
    dev.SetRenderState(D3DRS_ZWRITEENABLE, 1);
    const uint32_t white = RGBColor(255, 255, 255);
    for (const auto& o : Objects) {
        if (!o.Visible) continue;
        // Modes 1 and 2 light with plain white; the other modes use the world's Ambient.
        uint32_t ambient = (renderMode == 1 || renderMode == 2) ? white : PackAmbient(Ambient);
        dev.SetRenderState(D3DRS_AMBIENT, ambient);
        // Mode 2 shows the resting Vertices, even for objects that wave.
        const bool fromModel = o.WaveOn && renderMode != 2;
        const std::vector<Vec3>& source = fromModel ? o.ModelVertices : o.Vertices;
        // Every corner carries the object's vertex 0 in its normal slot.
        const Vec3 normal = o.Vertices.empty() ? Vec3() : o.Vertices[0];
        for (const auto& p : o.Polygons) {
            const size_t corners = std::min(p.VertexRefs.size(), size_t(kMaxCorners));
            // ambient is reset only at the next object, so every later polygon of this object also
            // stays full-bright.
            if (p.FullBright && ambient != white) {
                ambient = white;
                dev.SetRenderState(D3DRS_AMBIENT, ambient);
            }
            // A corner naming a vertex the object does not have is left out of the strip.
            uint32_t n = 0;
            for (size_t c = 0; c < corners; ++c) {
                const TVorak3D_VertexRef& r = p.VertexRefs[c];
                if (r.Index < 0 || size_t(r.Index) >= source.size()) continue;
                const Vec3& v = source[size_t(r.Index)];
                buffer[n++] = VertexWorld{v.x,  v.y,  v.z,  normal.x, normal.y, normal.z,
                                          r.tu, r.tv, r.tu, r.tv,     0.0f,     0.0f};
            }
            ApplyPolygonStates(dev, textures, p, renderMode);
            // In mode 2, culling is off and the colour shows the kind: alpha is green, over
            // instance purple, over waving red, over the default blue.
            if (renderMode == 2) {
                dev.SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
                uint32_t debug = RGBColor(100, 100, 255);
                if (o.WaveOn) debug = RGBColor(255, 100, 100);
                if (o.IsInstance) debug = RGBColor(100, 0, 100);
                if (p.Alpha) debug = RGBColor(0, 255, 0);
                dev.SetRenderState(D3DRS_AMBIENT, debug);
            }
            // A polygon with no usable corners still sets its states but draws nothing.
            if (n > 0) dev.DrawPrimitive(D3DPT_TRIANGLESTRIP, FVF_WORLD, buffer, n, 0);
        }
    }
}

}  // namespace dl2
