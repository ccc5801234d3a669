/*
 * Compiles a vertex and a fragment shader and links them into a program, turning any compile or
 * link failure into std::runtime_error that carries the given name and the driver's log. Each
 * shader or program object made along the way is deleted before a throw, so a failed build leaves
 * no GL objects behind.
 */
#include "platform/gl/GLShader.h"

#include <epoxy/gl.h>

#include <stdexcept>
#include <vector>

namespace dl2 {

namespace {

std::string InfoLog(GLuint object, bool program) {
    GLint length = 0;
    if (program)
        glGetProgramiv(object, GL_INFO_LOG_LENGTH, &length);
    else
        glGetShaderiv(object, GL_INFO_LOG_LENGTH, &length);
    // At least one byte, so data() is still a terminated string when the driver reports no log at
    // all.
    std::vector<char> text(size_t(length > 0 ? length : 1), '\0');
    if (program)
        glGetProgramInfoLog(object, length, nullptr, text.data());
    else
        glGetShaderInfoLog(object, length, nullptr, text.data());
    return text.data();
}

GLuint Compile(GLenum type, const char* source, const std::string& name) {
    GLuint shader = glCreateShader(type);
    glShaderSource(shader, 1, &source, nullptr);
    glCompileShader(shader);
    GLint ok = 0;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        std::string log = InfoLog(shader, false);
        glDeleteShader(shader);
        throw std::runtime_error("shader " + name + " does not compile: " + log);
    }
    return shader;
}

}  // namespace

uint32_t BuildGLProgram(const char* vertexSource, const char* fragmentSource, const std::string& name) {
    GLuint vs = Compile(GL_VERTEX_SHADER, vertexSource, name);
    GLuint fs = 0;
    try {
        fs = Compile(GL_FRAGMENT_SHADER, fragmentSource, name);
    } catch (...) {
        // The vertex shader already exists; it is deleted before the fragment shader's failure
        // propagates.
        glDeleteShader(vs);
        throw;
    }
    GLuint program = glCreateProgram();
    glAttachShader(program, vs);
    glAttachShader(program, fs);
    glLinkProgram(program);
    // The program keeps the linked result, so both shaders can go now, whether or not the link
    // succeeded.
    glDeleteShader(vs);
    glDeleteShader(fs);
    GLint ok = 0;
    glGetProgramiv(program, GL_LINK_STATUS, &ok);
    if (!ok) {
        std::string log = InfoLog(program, true);
        glDeleteProgram(program);
        throw std::runtime_error("shader " + name + " does not link: " + log);
    }
    return program;
}

}  // namespace dl2
