#pragma once
// Building the small shader programs of the device and the canvas.
#include <cstdint>
#include <string>

namespace dl2 {

// Compiles and links a vertex and fragment shader; throws std::runtime_error with the driver's log.
uint32_t BuildGLProgram(const char* vertexSource, const char* fragmentSource, const std::string& name);

}  // namespace dl2
