#pragma once
// Check tool for people who make maps and meshes: loads one file the way the game does and prints
// the log lines it produced and the resulting world, one record per line.
#include <ostream>
#include <string>

#include "engine/World.h"

namespace dl2 {

// FILE is a path of the file system. Mesh lines inside a map are looked up in dataDir; empty means
// the folder of the running executable (the game's data folder). 0, or 1 when FILE does not exist.
int RunDumpMap(const std::string& file, std::ostream& out, const std::string& dataDir = "");
// The data folder is the file's folder and the mesh line is the game's own for "\" + file name.
int RunDumpMesh(const std::string& file, std::ostream& out);

// The world's records in the dump form.
void DumpWorld(const TVorak3D_World& world, std::ostream& out);
// printf's %.5f, with a negative zero written as 0.00000.
std::string DumpNumber(float value);

}  // namespace dl2
