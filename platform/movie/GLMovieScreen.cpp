/*
 * Draws each movie picture on the window's OpenGL surface. Present makes the window's context
 * current and saves the GL state that the device and canvas rely on. On first use it builds the
 * shader, vertex array and texture. It then uploads the picture into the texture, draws one quad
 * over the viewport, restores the saved state and flips the surface. A failed shader build is
 * remembered, so later Presents return without drawing or flipping. The destructor frees whatever
 * was built, with the same context current.
 */
#include "platform/movie/GLMovieScreen.h"

#include <epoxy/gl.h>

#include <cstdio>
#include <stdexcept>

#include "platform/gl/GLShader.h"
#include "platform/gl/GLSurface.h"

namespace dl2 {

namespace {

// One quad over the whole viewport, made from the vertex number alone.
const char* const kVertex = R"(#version 330 core
out vec2 uv;
void main() {
    vec2 corner = vec2(float(gl_VertexID & 1), float((gl_VertexID >> 1) & 1));
    uv = vec2(corner.x, 1.0 - corner.y);
    gl_Position = vec4(corner * 2.0 - 1.0, 0.0, 1.0);
}
)";

// Alpha is written as 1 whatever the picture holds, so the framebuffer only ever gets opaque
// pixels from a movie.
const char* const kFragment = R"(#version 330 core
in vec2 uv;
uniform sampler2D picture;
out vec4 colour;
void main() { colour = vec4(texture(picture, uv).rgb, 1.0); }
)";

// The device and the canvas set what they need before they draw, but a movie shown between two
// of their frames leaves everything as it found it.
struct SavedState {
    // Each field holds a value read in the constructor and written back in the destructor.
    GLint program = 0, vao = 0, texture = 0, activeTexture = 0, sampler = 0, framebuffer = 0;
    GLint viewport[4] = {};
    GLint polygonMode[2] = {};
    GLint unpackAlignment = 4, unpackRowLength = 0, unpackBuffer = 0;
    GLboolean depth = GL_FALSE, blend = GL_FALSE, cull = GL_FALSE, scissor = GL_FALSE, stencil = GL_FALSE;

    SavedState() {
        glGetIntegerv(GL_CURRENT_PROGRAM, &program);
        glGetIntegerv(GL_VERTEX_ARRAY_BINDING, &vao);
        glGetIntegerv(GL_ACTIVE_TEXTURE, &activeTexture);
        // Unit 0 is made active before the texture and sampler bindings are read, because those
        // are per unit and unit 0 is the one Present uses; the active unit read just before is put
        // back last.
        glActiveTexture(GL_TEXTURE0);
        glGetIntegerv(GL_TEXTURE_BINDING_2D, &texture);
        glGetIntegerv(GL_SAMPLER_BINDING, &sampler);
        glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &framebuffer);
        glGetIntegerv(GL_VIEWPORT, viewport);
        // GL_POLYGON_MODE gives two values; the destructor writes the first back for both faces.
        glGetIntegerv(GL_POLYGON_MODE, polygonMode);
        glGetIntegerv(GL_UNPACK_ALIGNMENT, &unpackAlignment);
        glGetIntegerv(GL_UNPACK_ROW_LENGTH, &unpackRowLength);
        glGetIntegerv(GL_PIXEL_UNPACK_BUFFER_BINDING, &unpackBuffer);
        depth = glIsEnabled(GL_DEPTH_TEST);
        blend = glIsEnabled(GL_BLEND);
        cull = glIsEnabled(GL_CULL_FACE);
        scissor = glIsEnabled(GL_SCISSOR_TEST);
        stencil = glIsEnabled(GL_STENCIL_TEST);
    }
    static void Set(GLenum cap, GLboolean on) { on ? glEnable(cap) : glDisable(cap); }
    ~SavedState() {
        glUseProgram(static_cast<GLuint>(program));
        glBindVertexArray(static_cast<GLuint>(vao));
        // The texture and sampler are rebound while unit 0 is still active, so they return to the
        // unit they were read from; only then is the earlier active unit restored.
        glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(texture));
        glBindSampler(0, static_cast<GLuint>(sampler));
        glActiveTexture(static_cast<GLenum>(activeTexture));
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, static_cast<GLuint>(framebuffer));
        glViewport(viewport[0], viewport[1], viewport[2], viewport[3]);
        glPolygonMode(GL_FRONT_AND_BACK, static_cast<GLenum>(polygonMode[0]));
        glPixelStorei(GL_UNPACK_ALIGNMENT, unpackAlignment);
        glPixelStorei(GL_UNPACK_ROW_LENGTH, unpackRowLength);
        glBindBuffer(GL_PIXEL_UNPACK_BUFFER, static_cast<GLuint>(unpackBuffer));
        Set(GL_DEPTH_TEST, depth);
        Set(GL_BLEND, blend);
        Set(GL_CULL_FACE, cull);
        Set(GL_SCISSOR_TEST, scissor);
        Set(GL_STENCIL_TEST, stencil);
    }
};

}  // namespace

GLMovieScreen::GLMovieScreen(GLSurface& surface, SDL_Window* window, SDL_GLContext context)
    : surface_(surface), window_(window), context_(context) {}

GLMovieScreen::~GLMovieScreen() {
    // When nothing was built, no context needs to be made current.
    if (!program_ && !vao_ && !texture_) return;
    // The names were made in context_, so it is made current before they are deleted.
    if (SDL_GL_GetCurrentContext() != context_) SDL_GL_MakeCurrent(window_, context_);
    if (texture_) glDeleteTextures(1, &texture_);
    if (vao_) glDeleteVertexArrays(1, &vao_);
    if (program_) glDeleteProgram(program_);
}

void GLMovieScreen::SurfaceSize(int& width, int& height) const {
    width = surface_.Width();
    height = surface_.Height();
}

bool GLMovieScreen::Prepare() {
    if (program_) return true;
    // A build that failed once is not retried, so its error is printed only once.
    if (failed_) return false;
    try {
        program_ = BuildGLProgram(kVertex, kFragment, "movie");
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        failed_ = true;
        return false;
    }
    glGenVertexArrays(1, &vao_);
    glGenTextures(1, &texture_);
    glBindTexture(GL_TEXTURE_2D, texture_);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    return true;
}

void GLMovieScreen::Present(const uint8_t* rgba, int width, int height) {
    // A zero or negative picture size, or a surface that cannot draw, shows nothing and does not
    // flip.
    if (!surface_.CanDraw() || width <= 0 || height <= 0) return;
    if (SDL_GL_GetCurrentContext() != context_) SDL_GL_MakeCurrent(window_, context_);
    {
        // Scoped so the state is restored before Flip, and also on the early return when Prepare
        // fails.
        SavedState saved;
        if (!Prepare()) return;
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
        glViewport(0, 0, surface_.Width(), surface_.Height());
        glDisable(GL_DEPTH_TEST);
        glDisable(GL_BLEND);
        glDisable(GL_CULL_FACE);
        glDisable(GL_SCISSOR_TEST);
        glDisable(GL_STENCIL_TEST);
        glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
        glClearColor(0, 0, 0, 1);
        // The screen is cleared to black first; the quad then covers the whole viewport.
        glClear(GL_COLOR_BUFFER_BIT);
        glActiveTexture(GL_TEXTURE0);
        glBindTexture(GL_TEXTURE_2D, texture_);
        glBindSampler(0, 0);
        glBindBuffer(GL_PIXEL_UNPACK_BUFFER, 0);
        // RGBA rows are width x 4 bytes, a multiple of 4, so alignment 4 and row length 0 read
        // them packed; unbinding the unpack buffer makes rgba read as a client pointer.
        glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
        glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
        // Storage is reallocated only when the picture size changes. A 640x480 movie allocates on
        // its first picture, and later pictures only overwrite it.
        if (width != textureWidth_ || height != textureHeight_) {
            glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
            textureWidth_ = width;
            textureHeight_ = height;
        } else {
            glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
        }
        glUseProgram(program_);
        glUniform1i(glGetUniformLocation(program_, "picture"), 0);
        glBindVertexArray(vao_);
        // Four vertices as a strip: the vertex shader turns numbers 0 to 3 into the corners (0,0),
        // (1,0), (0,1) and (1,1). It flips v so the first row of the picture lands at the top.
        glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    }
    surface_.Flip();
}

}  // namespace dl2
