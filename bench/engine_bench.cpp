// Engine throughput: reading map text, placing instances, drawing polygons.
#include <benchmark/benchmark.h>

#include <chrono>
#include <string>

#include "engine/Textures.h"
#include "engine/V3DMath.h"
#include "engine/World.h"
#include "platform/Log.h"
#include "platform/Random.h"
#include "platform/RecordingDevice.h"

namespace dl2 {
namespace {

// 100 000 lines: 20 000 objects of an object line, a vector line of 8 vertices and three polygons.
std::string GeneratedMap() {
    // Lines end in \r\n, and the text is wrapped between the {?WORLD opener and the END} closer.
    std::string s = "{?WORLD\r\n";
    // A fixed seed gives every run the same map text.
    Random r(5);
    // Centres Next(2000000) on zero by subtracting a million, in 64 bits, so coordinates come out
    // with both signs.
    auto num = [&] { return std::to_string(int64_t(r.Next(2000000)) - 1000000); };
    // The count starts at 1 because the header line has already been written.
    int lines = 1;
    // Each full object takes five lines: object, vector and three polygons. After 19 999 objects
    // the count is 1 + 5 × 19 999 = 99 996, so the 20 000th object is the last one.
    for (int o = 0; lines < 99999; ++o) {
        s += "object=Object" + std::to_string(o) + "\r\n";
        s += "vector=";
        for (int v = 0; v < 8; ++v) s += "(" + num() + "," + num() + "," + num() + ");";
        s += "\r\n";
        lines += 2;
        // The bound also cuts the last object short: its object and vector lines bring the count
        // to 99 998, and its first polygon brings it to 99 999. Corners use vertices p to p+3, so
        // with p at most 2 they stay within the eight vertices.
        for (int p = 0; p < 3 && lines < 99999; ++p, ++lines)
            s += "polygon=texture=\\Textures\\Floor.jpg;cull=1;V" + std::to_string(p) + "(0,0);V" +
                 std::to_string(p + 1) + "(100000,0);V" + std::to_string(p + 2) + "(0,100000);V" +
                 std::to_string(p + 3) + "(100000,100000);\r\n";
    }
    return s + "END}\r\n";
}

// The map text is built once outside the loop, so only Parse is timed.
void BM_ParseMap100kLines(benchmark::State& state) {
    const std::string text = GeneratedMap();
    MemoryLog log;
    Random random(1);
    size_t objects = 0;
    for (auto _ : state) {
        // A new world each pass keeps objects from piling up across iterations, and the data path
        // names no folder.
        TVorak3D_World world(log, random, "/nonexistent");
        world.Parse(text, WorldSection::World);
        // Taken from the last pass; 20 000 when the whole map is read.
        objects = world.Objects.size();
        benchmark::DoNotOptimize(world.Objects.data());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
    state.counters["objects"] = double(objects);
    // The log is shared by every pass, so this counts the log lines of all iterations together.
    state.counters["errors"] = double(log.lines.size());
}
BENCHMARK(BM_ParseMap100kLines)->Unit(benchmark::kMillisecond);

// Reading speed for any line shape: 320 000 vertices on one line (arg 1) or one a line (arg 0),
// and one polygon of 320 000 corners. Reported as bytes per second; the goal is 100 MB/s or more.
void BM_ParseLineShapes(benchmark::State& state) {
    // Shape 0 puts one vertex on each vector line, shape 1 puts all vertices on one vector line,
    // and shape 2 has one vertex followed by a single polygon line of 320 000 corners.
    const int shape = int(state.range(0));
    std::string s = "{?WORLD\nobject=Long\n";
    for (int v = 0; v < 320000; ++v) {
        if (shape == 2) {
            // The polygon line's corners all point at vertex 0, the only vertex this shape has.
            if (v == 0) s += "vector=(0,0,0);\npolygon=";
            s += "V0(100000,200000);";
        } else {
            if (shape == 0 || v == 0) s += "vector=";
            s += "(" + std::to_string(v) + ",-200000,300000);";
            if (shape == 0) s += "\n";
        }
    }
    // The leading newline ends the long line that shapes 1 and 2 leave open.
    s += "\nEND}\n";
    MemoryLog log;
    Random random(1);
    for (auto _ : state) {
        TVorak3D_World world(log, random, "/nonexistent");
        world.Parse(s, WorldSection::World);
        benchmark::DoNotOptimize(world.Objects.data());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(s.size()));
    state.SetLabel(shape == 0 ? "one vertex a line" : shape == 1 ? "one line of vertices"
                                                                 : "one polygon line");
}
BENCHMARK(BM_ParseLineShapes)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

// Only PlaceObject is timed; the 1000 instance objects with 26 model vertices and 12 polygons each
// are built beforehand.
void BM_PlaceInstances1000(benchmark::State& state) {
    MemoryLog log;
    Random random(1);
    TVorak3D_World world(log, random, "/nonexistent");
    for (int i = 0; i < 1000; ++i) {
        int o = world.AddObject();
        // The reference is fetched again after each AddObject rather than kept across objects.
        auto& obj = world.Objects[size_t(o)];
        obj.IsInstance = true;
        obj.Scale = Vec3(0.1f, 0.1f, 0.1f);
        obj.Rotation = Vec3(0.3f, 1.2f, float(i) * 0.01f);
        obj.Position = Vec3(float(i), 0, 0);
        for (int k = 0; k < 26; ++k) {  // about a rock mesh
            int v = world.AddVertex(o);
            obj.ModelVertices[size_t(v)] = Vec3(float(k), float(k % 5), float(k % 7));
        }
        for (int p = 0; p < 12; ++p) world.AddPolygon(o);
    }
    for (auto _ : state) {
        // Objects are placed by index, 0 to 999, matching the order they were added in.
        for (int i = 0; i < 1000; ++i) world.PlaceObject(i);
        // Reads the last object's last placed vertex so the placing work cannot be optimised away.
        benchmark::DoNotOptimize(world.Objects[999].Vertices[25]);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * 1000);
}
BENCHMARK(BM_PlaceInstances1000)->Unit(benchmark::kMicrosecond);

// 100 objects × 100 polygons = 10 000 polygons per frame.
void BM_DrawWorld10kPolygons(benchmark::State& state) {
    RecordingSurface surface;
    // The surface only counts device calls, so the time goes to the world's drawing path.
    surface.SetCountOnly(true);
    MemoryLog log;
    Random random(1);
    TVorak3D_Textures textures(surface, log);
    TVorak3D_World world(log, random, "/nonexistent");
    world.Ambient = Vec3(150, 150, 150);
    for (int o = 0; o < 100; ++o) {
        int i = world.AddObject();
        for (int k = 0; k < 8; ++k) world.AddVertex(i);
        for (int p = 0; p < 100; ++p) {
            int j = world.AddPolygon(i);
            auto& poly = world.Objects[size_t(i)].Polygons[size_t(j)];
            // Four corners taken round the eight vertices: p = 6 uses 6, 7, 0, 1.
            for (int c = 0; c < 4; ++c) TVorak3D_World::AddVertexRef(poly, (p + c) % 8, 0, 1);
            poly.TextureId = -999;
            // Every tenth polygon is alpha, so 1000 of them per frame.
            poly.Alpha = p % 10 == 0;
        }
    }
    // A clock of its own over the whole loop, Flip included, gives the polygons-per-millisecond
    // counter.
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        world.Draw(surface, textures, 0);
        surface.Flip();
    }
    const double ms =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    const double polygons = 10000.0 * double(state.iterations());
    // The check avoids dividing by zero when no time was measured.
    state.counters["polygons_per_ms"] = ms > 0 ? polygons / ms : 0;
    // Device draw calls per frame, averaged over all iterations.
    state.counters["draws"] = double(surface.device.Count(DeviceOp::DrawPrimitive)) / double(state.iterations());
}
BENCHMARK(BM_DrawWorld10kPolygons)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace dl2
