/*
 * Loads one map or mesh file through the game's world parser and writes a plain-text dump: first
 * each log line from the load, prefixed "log: ", then every object with its transform, vertices,
 * first wave entry and polygons with their corners. RunDumpMap reads the whole file and parses it
 * as a world section; RunDumpMesh makes the file's folder the data folder and gives LoadMesh a
 * mesh line naming the file. Floats go through DumpNumber, so the same values always print as the
 * same text.
 */
#include "engine/DumpTool.h"

#include <cstdio>
#include <filesystem>

#include "platform/DataPath.h"
#include "platform/Log.h"
#include "platform/Random.h"

namespace dl2 {

namespace fs = std::filesystem;

namespace {

std::string ExecutableFolder() {
    std::error_code ec;
    // Without a readable /proc/self/exe link the folder falls back to ".".
    fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    if (ec) return ".";
    return exe.parent_path().string();
}

std::string Triple(const Vec3& v) {
    return DumpNumber(v.x) + " " + DumpNumber(v.y) + " " + DumpNumber(v.z);
}

// Verbose lines are included too, since both runners turn verbose on.
void WriteLog(const MemoryLog& log, std::ostream& out) {
    for (const auto& line : log.lines) out << "log: " << line << "\n";
}

}  // namespace

std::string DumpNumber(float value) {
    char buf[64];
    // Five decimals: 1.234567 prints as 1.23457, and −0.000001 prints as −0.00000.
    std::snprintf(buf, sizeof buf, "%.5f", double(value));
    std::string s = buf;
    // Only the exact negative-zero text is rewritten; −0.00001 stays as it is.
    if (s == "-0.00000") s = "0.00000";
    return s;
}

void DumpWorld(const TVorak3D_World& world, std::ostream& out) {
    out << "objects " << world.Objects.size() << "\n";
    for (size_t i = 0; i < world.Objects.size(); ++i) {
        const TVorak3D_Object& o = world.Objects[i];
        // Flags print as 0 or 1.
        out << "object " << i << " name=" << o.Name << " instance=" << int(o.IsInstance)
            << " visible=" << int(o.Visible) << " waveon=" << int(o.WaveOn)
            << " waveflags=" << int(o.WaveFlags) << " mesh=" << o.MeshName
            << " texture=" << o.TextureName << "\n";
        out << "scale " << Triple(o.Scale) << "\n";
        out << "position " << Triple(o.Position) << "\n";
        out << "rotation " << Triple(o.Rotation) << "\n";
        for (size_t k = 0; k < o.Vertices.size(); ++k)
            out << "vertex " << k << " " << Triple(o.Vertices[k]) << "\n";
        for (size_t k = 0; k < o.ModelVertices.size(); ++k)
            out << "model " << k << " " << Triple(o.ModelVertices[k]) << "\n";
        // Only the first wave entry is written.
        if (o.WaveOn && !o.Wave.empty())
            out << "wave 0 " << DumpNumber(o.Wave[0].x) << " " << DumpNumber(o.Wave[0].y) << "\n";
        for (size_t j = 0; j < o.Polygons.size(); ++j) {
            const TVorak3D_Polygon& p = o.Polygons[j];
            out << "polygon " << j << " textureid=" << p.TextureId << " texture=" << p.TextureName
                << " alpha=" << int(p.Alpha) << " cull=" << p.Cull
                << " fullbright=" << int(p.FullBright) << " corners=" << p.VertexRefs.size() << "\n";
            for (const auto& r : p.VertexRefs)
                out << "corner " << r.Index << " " << DumpNumber(r.tu) << " " << DumpNumber(r.tv)
                    << "\n";
        }
    }
}

int RunDumpMap(const std::string& file, std::ostream& out, const std::string& dataDir) {
    MemoryLog log;
    log.verbose = true;
    // A fixed seed keeps the dump the same from run to run.
    Random random(1);
    TVorak3D_World world(log, random, dataDir.empty() ? ExecutableFolder() : dataDir);
    int code = 0;
    std::string text;
    // A missing or unreadable file adds a log line and returns 1, but the empty world is still
    // dumped.
    if (!FileExists(file) || !ReadWholeFile(file, text)) {
        log.AddLine("Unable to find map: " + file);
        code = 1;
    } else {
        world.Parse(text, WorldSection::World);
    }
    // The log comes before the world so load messages head the output.
    WriteLog(log, out);
    DumpWorld(world, out);
    return code;
}

int RunDumpMesh(const std::string& file, std::ostream& out) {
    MemoryLog log;
    log.verbose = true;
    Random random(1);
    const fs::path p(file);
    // A bare file name has an empty parent, which becomes ".".
    std::string folder = p.parent_path().string();
    if (folder.empty()) folder = ".";
    TVorak3D_World world(log, random, folder);
    // The mesh line names the file by a leading backslash and its name, inside the folder just set
    // as data folder.
    const std::string meshName = "\\" + p.filename().string();
    // The return code reflects only whether the file exists; load problems show up in the log
    // lines alone.
    int code = FileExists(file) ? 0 : 1;
    // A fixed texture, a scale of 10000 on each axis, and zero rotation and position.
    world.LoadMesh(meshName +
                   ";\\Textures\\Default.jpg;Scale(10000,10000,10000);Rotation(0,0,0);Pos(0,0,0);");
    WriteLog(log, out);
    DumpWorld(world, out);
    return code;
}

}  // namespace dl2
