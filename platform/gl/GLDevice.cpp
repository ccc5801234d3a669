#include "platform/gl/GLDevice.h"

#include <epoxy/gl.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/gl/GLShader.h"

namespace dl2 {

namespace {

// The fixed-function pipeline as the engine uses it: Gouraud lighting from the ambient term and
// point lights, then modulated by the stage-0 texture. Matrices arrive in Direct3D's row-vector
// layout; uploaded as they are, GLSL's column-major reading makes M * v equal v * M of Direct3D.
const char* kVertexShader = R"(#version 330 core
layout(location = 0) in vec3 aPos;
layout(location = 1) in vec2 aUV;
layout(location = 2) in vec3 aAmbient;
uniform mat4 uWorldViewProj;
uniform mat4 uWorld;
uniform bool uLighting;
uniform int uLightCount;
uniform vec3 uDirectional;  // the directional lights' sum: they light every vertex alike
// Every enabled point (or spot) light, lowest slot first.
layout(std140) uniform Lights {
    vec4 uLightPos[101];
    vec4 uLightColor[101];  // light colours times material colours, unscaled
    vec4 uLightAtten[101];  // a0, a1, a2, range
};
uniform float uDiffuseAlpha;
out vec4 vColor;
out vec2 vUV;
void main() {
    vec4 p = vec4(aPos, 1.0);
    vec4 clip = uWorldViewProj * p;
    clip.z = 2.0 * clip.z - clip.w;  // Direct3D depth 0..w to OpenGL's -w..w
    gl_Position = clip;
    vUV = aUV;
    if (!uLighting) {
        vColor = vec4(1.0);
        return;
    }
    vec3 wp = (uWorld * p).xyz;
    vec3 c = aAmbient + uDirectional;
    // Without branches: a software rasteriser runs the loop for eight vertices at once.
    for (int i = 0; i < uLightCount; ++i) {
        float d = distance(wp, uLightPos[i].xyz);
        vec4 a = uLightAtten[i];
        float att = a.x + a.y * d + a.z * d * d;
        float f = att > 0.0 ? 1.0 / att : 1.0;
        c += uLightColor[i].rgb * (d > a.w ? 0.0 : f);
    }
    vColor = vec4(clamp(c, 0.0, 1.0), uDiffuseAlpha);
}
)";

// Two programs rather than a branch on a uniform: a software rasteriser runs both sides of such a
// branch for every pixel, texture fetch included.
const char* kFragmentShaderTextured = R"(#version 330 core
in vec4 vColor;
in vec2 vUV;
uniform sampler2D uTexture;
out vec4 fragColor;
void main() {
    vec4 t = texture(uTexture, vUV);
    fragColor = vec4(vColor.rgb * t.rgb, t.a);
}
)";

const char* kFragmentShaderPlain = R"(#version 330 core
in vec4 vColor;
in vec2 vUV;
out vec4 fragColor;
void main() {
    fragColor = vColor;
}
)";

constexpr uint32_t kZEnable = 7;
constexpr uint32_t kMipFilter = 18;
constexpr uint32_t kMipPoint = 2, kMipLinear = 3;
constexpr uint32_t kMaxAnisotropy = 21;
constexpr size_t kInitialVertices = 1 << 15;

GLenum BlendFactor(uint32_t d3d, bool source) {
    switch (d3d) {
        case 1: return GL_ZERO;
        case 2: return GL_ONE;
        case 3: return GL_SRC_COLOR;
        case 4: return GL_ONE_MINUS_SRC_COLOR;
        case 5: return GL_SRC_ALPHA;
        case 6: return GL_ONE_MINUS_SRC_ALPHA;
        case 7: return GL_DST_ALPHA;
        case 8: return GL_ONE_MINUS_DST_ALPHA;
        case 9: return GL_DST_COLOR;
        case 10: return GL_ONE_MINUS_DST_COLOR;
        case 11: return GL_SRC_ALPHA_SATURATE;
        // "Both" factors set the destination from the source's choice.
        case 12: return source ? GL_SRC_ALPHA : GL_ONE_MINUS_SRC_ALPHA;
        case 13: return source ? GL_ONE_MINUS_SRC_ALPHA : GL_SRC_ALPHA;
        default: return source ? GL_ONE : GL_ZERO;
    }
}

// Direct3D's mip filter: none (the default), point or linear. With none the device still picks a
// smaller mip level where a triangle is drawn smaller than its texture (see BuildTriangles): the
// same picture without the shimmer of sampling the full-size level, and without a per-pixel level
// choice, which a software rasteriser pays dearly for.
GLint MinFilter(uint32_t min, uint32_t mip) {
    const bool point = min == D3DTFG_POINT;
    if (mip == kMipLinear) return point ? GL_NEAREST_MIPMAP_LINEAR : GL_LINEAR_MIPMAP_LINEAR;
    if (mip == kMipPoint) return point ? GL_NEAREST_MIPMAP_NEAREST : GL_LINEAR_MIPMAP_NEAREST;
    return point ? GL_NEAREST : GL_LINEAR;
}

int MipLevels(int width, int height) {
    int levels = 1;
    for (int size = std::max(width, height); size > 1; size /= 2) ++levels;
    return levels;
}

D3DMatrix Multiply(const D3DMatrix& a, const D3DMatrix& b) {
    D3DMatrix r;
    const float* A = a.data();
    const float* B = b.data();
    float* R = r.data();
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) {
            float s = 0;
            for (int k = 0; k < 4; ++k) s += A[i * 4 + k] * B[k * 4 + j];
            R[i * 4 + j] = s;
        }
    return r;
}

}  // namespace

GLDevice::GLDevice(SDL_Window* window, SDL_GLContext context, int width, int height)
    : window_(window), context_(context), surfaceWidth_(width), surfaceHeight_(height) {
    const char* fragments[2] = {kFragmentShaderPlain, kFragmentShaderTextured};
    for (int i = 0; i < 2; ++i) {
        Program& p = programs_[i];
        p.id = BuildGLProgram(kVertexShader, fragments[i], i ? "device (textured)" : "device");
        p.u.worldViewProj = glGetUniformLocation(p.id, "uWorldViewProj");
        p.u.world = glGetUniformLocation(p.id, "uWorld");
        p.u.lighting = glGetUniformLocation(p.id, "uLighting");
        p.u.lightCount = glGetUniformLocation(p.id, "uLightCount");
        p.u.directional = glGetUniformLocation(p.id, "uDirectional");
        p.u.diffuseAlpha = glGetUniformLocation(p.id, "uDiffuseAlpha");
        p.u.texture = glGetUniformLocation(p.id, "uTexture");
        glUniformBlockBinding(p.id, glGetUniformBlockIndex(p.id, "Lights"), kLightsBinding);
        glUseProgram(p.id);
        if (p.u.texture >= 0) glUniform1i(p.u.texture, 0);
    }
    // The light blocks are a ring, like the vertices: each batch binds the block of the lights
    // that reach it, written where no pending draw still reads.
    GLint align = 256;
    glGetIntegerv(GL_UNIFORM_BUFFER_OFFSET_ALIGNMENT, &align);
    align = std::max(align, 16);
    lightsStride_ = (kLightsBlockBytes + size_t(align) - 1) / size_t(align) * size_t(align);
    lightsRingBytes_ = lightsStride_ * kLightsRingBlocks;
    glGenBuffers(1, &lightsUbo_);
    glBindBuffer(GL_UNIFORM_BUFFER, lightsUbo_);
    glBufferData(GL_UNIFORM_BUFFER, GLsizeiptr(lightsRingBytes_), nullptr, GL_STREAM_DRAW);
    glBindBuffer(GL_UNIFORM_BUFFER, 0);

    glGenVertexArrays(1, &vao_);
    glGenBuffers(1, &vbo_);
    glGenBuffers(1, &ibo_);
    glBindVertexArray(vao_);
    glBindBuffer(GL_ARRAY_BUFFER, vbo_);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, ibo_);
    vboCapacity_ = kInitialVertices;
    glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(vboCapacity_ * sizeof(StreamVertex)), nullptr,
                 GL_STREAM_DRAW);
    const GLsizei stride = sizeof(StreamVertex);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride,
                          reinterpret_cast<void*>(offsetof(StreamVertex, x)));
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, stride,
                          reinterpret_cast<void*>(offsetof(StreamVertex, u)));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 3, GL_FLOAT, GL_FALSE, stride,
                          reinterpret_cast<void*>(offsetof(StreamVertex, ar)));

    glGenSamplers(1, &sampler_);
    glSamplerParameteri(sampler_, GL_TEXTURE_WRAP_S, GL_REPEAT);
    glSamplerParameteri(sampler_, GL_TEXTURE_WRAP_T, GL_REPEAT);
    if (epoxy_has_gl_extension("GL_EXT_texture_filter_anisotropic") ||
        epoxy_has_gl_extension("GL_ARB_texture_filter_anisotropic")) {
        GLfloat most = 0;
        glGetFloatv(GL_MAX_TEXTURE_MAX_ANISOTROPY_EXT, &most);
        maxAnisotropy_ = std::min(most, 16.0f);
    }

    // Direct3D 7's defaults with a z-buffer attached.
    const std::pair<uint32_t, uint32_t> defaults[] = {
        {D3DRS_FILLMODE, D3DFILL_SOLID},   {kZEnable, 1},
        {D3DRS_ZWRITEENABLE, 1},           {D3DRS_SRCBLEND, D3DBLEND_ONE},
        {D3DRS_DESTBLEND, D3DBLEND_ZERO},  {D3DRS_CULLMODE, D3DCULL_CCW},
        {D3DRS_ALPHABLENDENABLE, 0},       {D3DRS_LIGHTING, 1},
        {D3DRS_AMBIENT, 0}};
    for (auto [state, value] : defaults) renderStates_.Set(state, value);
    stageStates_.Set(StageKey(0, D3DTSS_MAGFILTER), D3DTFG_POINT);
    stageStates_.Set(StageKey(0, D3DTSS_MINFILTER), D3DTFG_POINT);
    viewport_.Width = uint32_t(std::max(width, 0));
    viewport_.Height = uint32_t(std::max(height, 0));
    UpdateAmbientTerm();
}

GLDevice::~GLDevice() {
    MakeCurrent();
    for (const auto& [t, info] : textures_) {
        GLuint name = t;
        glDeleteTextures(1, &name);
    }
    glDeleteSamplers(1, &sampler_);
    glDeleteBuffers(1, &vbo_);
    glDeleteBuffers(1, &ibo_);
    glDeleteBuffers(1, &lightsUbo_);
    glDeleteVertexArrays(1, &vao_);
    for (Program& p : programs_) glDeleteProgram(p.id);
}

void GLDevice::MakeCurrent() {
    if (SDL_GL_GetCurrentContext() != context_) SDL_GL_MakeCurrent(window_, context_);
}

void GLDevice::SetSurfaceSize(int width, int height) {
    Flush();
    surfaceWidth_ = width;
    surfaceHeight_ = height;
    viewport_ = D3DViewport{0, 0, uint32_t(std::max(width, 0)), uint32_t(std::max(height, 0)),
                            viewport_.MinZ, viewport_.MaxZ};
    glDirty_ = true;
}

void GLDevice::Clear(int x, int y, int width, int height, uint32_t flags, uint32_t color, float z,
                     uint32_t) {
    Flush();
    MakeCurrent();
    // Direct3D clears only inside the viewport.
    int left = std::max(x, int(viewport_.X));
    int top = std::max(y, int(viewport_.Y));
    int right = std::min(x + width, int(viewport_.X + viewport_.Width));
    int bottom = std::min(y + height, int(viewport_.Y + viewport_.Height));
    if (right <= left || bottom <= top) return;
    GLbitfield mask = 0;
    if (flags & D3DCLEAR_TARGET) {
        glClearColor(float((color >> 16) & 255) / 255.0f, float((color >> 8) & 255) / 255.0f,
                     float(color & 255) / 255.0f, 1.0f);
        mask |= GL_COLOR_BUFFER_BIT;
    }
    if (flags & D3DCLEAR_ZBUFFER) {
        glDepthMask(GL_TRUE);
        glClearDepth(std::clamp(z, 0.0f, 1.0f));
        mask |= GL_DEPTH_BUFFER_BIT;
    }
    if (!mask) return;
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glEnable(GL_SCISSOR_TEST);
    glScissor(left, surfaceHeight_ - bottom, right - left, bottom - top);
    glClear(mask);
    glDisable(GL_SCISSOR_TEST);
    glDirty_ = true;
}

void GLDevice::BeginScene() {
    MakeCurrent();
}

void GLDevice::EndScene() {
    Flush();
}

bool GLDevice::SameTransform(const D3DMatrix& a, const D3DMatrix& b) const {
    return std::memcmp(a.data(), b.data(), sizeof(float) * 16) == 0;
}

void GLDevice::SetTransform(uint32_t state, const D3DMatrix& m) {
    D3DMatrix* target = nullptr;
    if (state == D3DTS_WORLD)
        target = &world_;
    else if (state == D3DTS_VIEW)
        target = &view_;
    else if (state == D3DTS_PROJECTION)
        target = &projection_;
    if (!target || SameTransform(*target, m)) return;
    Flush();
    *target = m;
    transformDirty_ = true;
}

void GLDevice::SetViewport(const D3DViewport& vp) {
    Flush();
    viewport_ = vp;
    glDirty_ = true;
}

void GLDevice::SetMaterial(const D3DMaterial& m) {
    if (std::memcmp(&m, &material_, sizeof m) == 0) return;
    Flush();
    material_ = m;
    lightingDirty_ = true;
    UpdateAmbientTerm();
}

void GLDevice::UpdateAmbientTerm() {
    // The alpha byte of the ambient colour plays no part in the colour.
    uint32_t a = renderStates_.Get(D3DRS_AMBIENT);
    float rs[3] = {float((a >> 16) & 255) / 255.0f, float((a >> 8) & 255) / 255.0f,
                   float(a & 255) / 255.0f};
    ambientTerm_[0] = rs[0] * material_.ambient.r + material_.emissive.r;
    ambientTerm_[1] = rs[1] * material_.ambient.g + material_.emissive.g;
    ambientTerm_[2] = rs[2] * material_.ambient.b + material_.emissive.b;
}

void GLDevice::SetRenderState(uint32_t state, uint32_t value) {
    if (renderStates_.Get(state) == value) return;
    if (state == D3DRS_AMBIENT) {
        // Carried per vertex: particles change it for every quad without breaking the batch.
        renderStates_.Set(state, value);
        UpdateAmbientTerm();
        return;
    }
    Flush();
    renderStates_.Set(state, value);
    if (state == D3DRS_LIGHTING)
        lightingDirty_ = true;
    else
        glDirty_ = true;
}

uint32_t GLDevice::GetRenderState(uint32_t state) {
    return renderStates_.Get(state);
}

void GLDevice::SetTexture(uint32_t stage, TextureHandle texture) {
    if (stage != 0) return;
    if (texture != 0 && !textures_.count(texture)) texture = 0;
    if (texture == texture_) return;
    Flush();
    texture_ = texture;
    glDirty_ = true;
}

void GLDevice::SetTextureStageState(uint32_t stage, uint32_t type, uint32_t value) {
    const uint64_t key = StageKey(stage, type);
    if (stageStates_.Get(key) == value) return;
    bool matters = stage == 0 && (type == D3DTSS_MAGFILTER || type == D3DTSS_MINFILTER ||
                                  type == kMipFilter || type == kMaxAnisotropy ||
                                  type == D3DTSS_COLOROP);
    if (matters) Flush();
    stageStates_.Set(key, value);
    if (matters) {
        samplerDirty_ = true;
        glDirty_ = true;
    }
}

void GLDevice::SetLight(uint32_t index, const D3DLight& light) {
    if (index >= kLightSlots) return;
    LightSlot& slot = lights_[index];
    if (slot.set && std::memcmp(&slot.light, &light, sizeof light) == 0) return;
    if (slot.enabled) {
        Flush();
        lightingDirty_ = true;
    }
    slot.light = light;
    slot.set = true;
}

void GLDevice::LightEnable(uint32_t index, bool enable) {
    if (index >= kLightSlots) return;
    LightSlot& slot = lights_[index];
    if (slot.enabled == enable) return;
    Flush();
    slot.enabled = enable;
    // Direct3D enables a light that was never set with its default record: a white point light.
    if (enable && !slot.set) {
        slot.light = D3DLight{};
        slot.light.diffuse = {1, 1, 1, 0};
        slot.light.range = 3.4e38f;
        slot.light.attenuation0 = 1;
        slot.set = true;
    }
    lightingDirty_ = true;
}

void GLDevice::DrawPrimitive(uint32_t primitiveType, uint32_t fvf, const void* vertices,
                             uint32_t vertexCount, uint32_t) {
    if (primitiveType != D3DPT_TRIANGLESTRIP || !vertices || vertexCount < 3) return;
    if (fvf != FVF_WORLD && fvf != FVF_MODEL) return;
    firsts_.push_back(int(pending_.size()));
    counts_.push_back(int(vertexCount));
    const float a0 = ambientTerm_[0], a1 = ambientTerm_[1], a2 = ambientTerm_[2];
    if (fvf == FVF_WORLD) {
        const auto* v = static_cast<const VertexWorld*>(vertices);
        for (uint32_t i = 0; i < vertexCount; ++i)
            pending_.push_back({v[i].x, v[i].y, v[i].z, v[i].tu1, v[i].tv1, a0, a1, a2});
    } else {
        const auto* v = static_cast<const VertexModel*>(vertices);
        for (uint32_t i = 0; i < vertexCount; ++i)
            pending_.push_back({v[i].x, v[i].y, v[i].z, v[i].tu, v[i].tv, a0, a1, a2});
    }
}

void GLDevice::ApplyGLState() {
    currentProgram_ = 0;  // the canvas may have used its own
    glBindVertexArray(vao_);
    glBindBuffer(GL_ARRAY_BUFFER, vbo_);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, ibo_);
    glBindBufferRange(GL_UNIFORM_BUFFER, kLightsBinding, lightsUbo_, GLintptr(lightsOffset_),
                      GLsizeiptr(kLightsBlockBytes));
    glViewport(GLint(viewport_.X), surfaceHeight_ - GLint(viewport_.Y + viewport_.Height),
               GLsizei(viewport_.Width), GLsizei(viewport_.Height));
    glDepthRange(viewport_.MinZ, viewport_.MaxZ);
    glDisable(GL_SCISSOR_TEST);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);

    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glDepthMask(GetRenderState(D3DRS_ZWRITEENABLE) ? GL_TRUE : GL_FALSE);

    switch (GetRenderState(D3DRS_FILLMODE)) {
        case D3DFILL_POINT: glPolygonMode(GL_FRONT_AND_BACK, GL_POINT); break;
        case D3DFILL_WIREFRAME: glPolygonMode(GL_FRONT_AND_BACK, GL_LINE); break;
        default: glPolygonMode(GL_FRONT_AND_BACK, GL_FILL); break;
    }

    // Direct3D names the winding that is culled, as seen on the screen. The picture is not
    // mirrored on the way to OpenGL's window (both have clip-space y up), so clockwise on the
    // screen is clockwise for glFrontFace too.
    switch (GetRenderState(D3DRS_CULLMODE)) {
        case D3DCULL_CW:
            glEnable(GL_CULL_FACE);
            glFrontFace(GL_CCW);
            glCullFace(GL_BACK);
            break;
        case D3DCULL_CCW:
            glEnable(GL_CULL_FACE);
            glFrontFace(GL_CW);
            glCullFace(GL_BACK);
            break;
        default: glDisable(GL_CULL_FACE); break;
    }

    if (GetRenderState(D3DRS_ALPHABLENDENABLE)) {
        glEnable(GL_BLEND);
        glBlendEquation(GL_FUNC_ADD);
        glBlendFunc(BlendFactor(GetRenderState(D3DRS_SRCBLEND), true),
                    BlendFactor(GetRenderState(D3DRS_DESTBLEND), false));
    } else {
        glDisable(GL_BLEND);
    }

    textured_ = texture_ != 0 && stageStates_.Get(StageKey(0, D3DTSS_COLOROP)) != D3DTOP_DISABLE;
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, textured_ ? texture_ : 0);
    glBindSampler(0, sampler_);
    glDirty_ = false;
}

void GLDevice::ApplySampler() {
    uint32_t mag = stageStates_.Get(StageKey(0, D3DTSS_MAGFILTER));
    uint32_t min = stageStates_.Get(StageKey(0, D3DTSS_MINFILTER));
    // As in Direct3D, the anisotropic filter takes as many samples as the stage's maximum
    // anisotropy allows, and that is 1 until someone sets it.
    uint32_t maxAniso = min == D3DTFN_ANISOTROPIC ? stageStates_.Get(StageKey(0, kMaxAnisotropy)) : 1;
    glSamplerParameteri(sampler_, GL_TEXTURE_MAG_FILTER, mag == D3DTFG_POINT ? GL_NEAREST : GL_LINEAR);
    glSamplerParameteri(sampler_, GL_TEXTURE_MIN_FILTER,
                        MinFilter(min, stageStates_.Get(StageKey(0, kMipFilter))));
    if (maxAnisotropy_ > 0)
        glSamplerParameterf(sampler_, GL_TEXTURE_MAX_ANISOTROPY_EXT,
                            std::max(1.0f, std::min(float(maxAniso), maxAnisotropy_)));
    samplerDirty_ = false;
}

void GLDevice::UseProgram(Program& p) {
    if (currentProgram_ != p.id) {
        glUseProgram(p.id);
        currentProgram_ = p.id;
    }
    if (p.transformSerial != transformSerial_) {
        glUniformMatrix4fv(p.u.worldViewProj, 1, GL_FALSE, worldViewProj_.data());
        glUniformMatrix4fv(p.u.world, 1, GL_FALSE, world_.data());
        p.transformSerial = transformSerial_;
    }
    if (p.lightingSerial != lightingSerial_) {
        glUniform1i(p.u.lighting, lightingOn_ ? 1 : 0);
        glUniform1f(p.u.diffuseAlpha, material_.diffuse.a);
        glUniform3f(p.u.directional, directional_[0], directional_[1], directional_[2]);
        p.lightingSerial = lightingSerial_;
    }
    const int lights = int(boundLights_.size());
    if (p.lightCount != lights) {
        glUniform1i(p.u.lightCount, lights);
        p.lightCount = lights;
    }
}

void GLDevice::SetBaseLevel(TextureInfo& info, int level) {
    if (info.baseLevel == level) return;
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_BASE_LEVEL, level);
    info.baseLevel = level;
}

// Turns the batch's strips into triangles (indices_) and returns the mip level to sample. Triangles
// wholly outside one side of the view volume, and those the cull mode drops, never go to GL: on a
// software rasteriser every vertex costs its lighting whether the triangle shows or not. Only
// clear cases are dropped; anything close to an edge, or crossing the camera plane, is left to GL.
int GLDevice::BuildTriangles(size_t base, const TextureInfo* mips) {
    const float* M = worldViewProj_.data();
    const size_t n = pending_.size();
    clip_.resize(n);
    for (size_t i = 0; i < n; ++i) {
        const StreamVertex& v = pending_[i];
        // Direct3D's row vectors: clip = v * M.
        clip_[i] = {v.x * M[0] + v.y * M[4] + v.z * M[8] + M[12],
                    v.x * M[1] + v.y * M[5] + v.z * M[9] + M[13],
                    v.x * M[2] + v.y * M[6] + v.z * M[10] + M[14],
                    v.x * M[3] + v.y * M[7] + v.z * M[11] + M[15]};
    }
    const uint32_t cull = GetRenderState(D3DRS_CULLMODE);
    const bool solid = GetRenderState(D3DRS_FILLMODE) != D3DFILL_POINT &&
                       GetRenderState(D3DRS_FILLMODE) != D3DFILL_WIREFRAME;
    const float halfW = float(viewport_.Width) * 0.5f, halfH = float(viewport_.Height) * 0.5f;
    const float texels = mips ? float(mips->width) * float(mips->height) : 0.0f;
    const int topLevel = mips ? mips->levels - 1 : 0;

    indices_.clear();
    float lodSum = 0.0f, lodWeight = 0.0f;
    for (size_t s = 0; s < counts_.size(); ++s) {
        const size_t first = size_t(firsts_[s]);
        for (int t = 0; t + 2 < counts_[s]; ++t) {
            size_t a = first + size_t(t), b = a + 1, c = a + 2;
            if (t & 1) std::swap(a, b);  // a strip's odd triangles keep the winding this way
            const ClipVertex &A = clip_[a], &B = clip_[b], &C = clip_[c];
            // Beyond one plane by a clear margin: float rounding in GL's own transform must not
            // bring a dropped triangle back into view.
            auto beyond = [](float d, float w) { return d > 1e-5f * std::fabs(w) + 1e-30f; };
            if ((beyond(A.x - A.w, A.w) && beyond(B.x - B.w, B.w) && beyond(C.x - C.w, C.w)) ||
                (beyond(-A.x - A.w, A.w) && beyond(-B.x - B.w, B.w) && beyond(-C.x - C.w, C.w)) ||
                (beyond(A.y - A.w, A.w) && beyond(B.y - B.w, B.w) && beyond(C.y - C.w, C.w)) ||
                (beyond(-A.y - A.w, A.w) && beyond(-B.y - B.w, B.w) && beyond(-C.y - C.w, C.w)) ||
                (beyond(A.z - A.w, A.w) && beyond(B.z - B.w, B.w) && beyond(C.z - C.w, C.w)) ||
                (beyond(-A.z, A.w) && beyond(-B.z, B.w) && beyond(-C.z, C.w))) {
                ++trianglesDropped_;
                continue;
            }
            if (A.w > 0 && B.w > 0 && C.w > 0) {
                // Window coordinates in pixels (the viewport's orientation: y up, as GL's).
                const float ax = A.x / A.w * halfW, ay = A.y / A.w * halfH;
                const float bx = B.x / B.w * halfW, by = B.y / B.w * halfH;
                const float cx = C.x / C.w * halfW, cy = C.y / C.w * halfH;
                const float area2 = (bx - ax) * (cy - ay) - (cx - ax) * (by - ay);
                // The sign is trusted only when it is far from what rounding could flip.
                const float span = std::fabs(bx - ax) + std::fabs(by - ay) + std::fabs(cx - bx) +
                                   std::fabs(cy - by) + std::fabs(ax - cx) + std::fabs(ay - cy);
                const bool sure = std::fabs(area2) > span * 0.05f;
                if (sure && ((cull == D3DCULL_CW && area2 < 0) || (cull == D3DCULL_CCW && area2 > 0))) {
                    ++trianglesDropped_;
                    continue;
                }
                if (area2 == 0.0f && span == 0.0f && solid) {
                    ++trianglesDropped_;
                    continue;
                }
                if (mips && area2 != 0.0f) {
                    const StreamVertex &P = pending_[a], &Q = pending_[b], &R = pending_[c];
                    const float tex2 = std::fabs((Q.u - P.u) * (R.v - P.v) - (R.u - P.u) * (Q.v - P.v)) * texels;
                    const float pixels = std::fabs(area2);
                    // log2 of texels per pixel, weighted by the triangle's size on the screen.
                    if (tex2 > 0.0f) {
                        lodSum += 0.5f * std::log2(tex2 / pixels) * pixels;
                        lodWeight += pixels;
                    }
                }
            }
            const uint32_t o = uint32_t(base);
            indices_.insert(indices_.end(), {o + uint32_t(a), o + uint32_t(b), o + uint32_t(c)});
        }
    }
    // GL's nearest mip level is round(log2(texels per pixel)); here one level serves the batch
    // (usually one object), taken from its triangles' average weighted by their size on screen.
    // Splitting a batch by level costs far more draws than it saves.
    int level = 0;
    if (lodWeight > 0.0f) {
        // Clamped before the conversion: degenerate triangles can make it infinite.
        const float lod = std::min(lodSum / lodWeight, 64.0f);
        if (lod > 0.5f) level = std::clamp(int(std::floor(lod + 0.5f)), 0, topLevel);
    }
    return level;
}

void GLDevice::Flush() {
    if (pending_.empty()) return;
    MakeCurrent();
    if (glDirty_) ApplyGLState();
    if (samplerDirty_) ApplySampler();
    if (transformDirty_) {
        worldViewProj_ = Multiply(Multiply(world_, view_), projection_);
        ++transformSerial_;
        transformDirty_ = false;
    }
    if (lightingDirty_) GatherLighting();
    SelectLights();
    BindLights();
    UseProgram(programs_[textured_ ? 1 : 0]);

    TextureInfo* info = nullptr;
    if (textured_) {
        auto it = textures_.find(texture_);
        if (it != textures_.end()) info = &it->second;
    }
    const uint32_t mip = stageStates_.Get(StageKey(0, kMipFilter));
    const bool pickLevels = info && info->levels > 1 && mip != kMipPoint && mip != kMipLinear;
    // Direct3D's own mip filters sample from the full chain.
    if (info && !pickLevels) SetBaseLevel(*info, 0);

    const size_t n = pending_.size();
    if (n > vboCapacity_) {
        vboCapacity_ = std::max(n, vboCapacity_ * 2);
        glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(vboCapacity_ * sizeof(StreamVertex)), nullptr,
                     GL_STREAM_DRAW);
        vboUsed_ = 0;
    } else if (vboUsed_ + n > vboCapacity_) {
        // Orphan the full buffer; the driver keeps the old storage until its draws are done.
        glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(vboCapacity_ * sizeof(StreamVertex)), nullptr,
                     GL_STREAM_DRAW);
        vboUsed_ = 0;
    }
    void* target = glMapBufferRange(
        GL_ARRAY_BUFFER, GLintptr(vboUsed_ * sizeof(StreamVertex)),
        GLsizeiptr(n * sizeof(StreamVertex)),
        GL_MAP_WRITE_BIT | GL_MAP_INVALIDATE_RANGE_BIT | GL_MAP_UNSYNCHRONIZED_BIT);
    if (target) {
        std::memcpy(target, pending_.data(), n * sizeof(StreamVertex));
        glUnmapBuffer(GL_ARRAY_BUFFER);
        // Each strip becomes its triangles in one indexed draw: a software rasteriser pays per
        // draw, and thousands of small strips a frame cost more than their pixels.
        const int level = BuildTriangles(vboUsed_, pickLevels ? info : nullptr);
        const size_t bytes = indices_.size() * sizeof(uint32_t);
        // Indices go into a ring like the vertices: a fresh store only when it is full, not at
        // every flush (a new store is fresh memory for the driver to map and clear).
        if (bytes > 0 && iboUsed_ + bytes > iboCapacity_) {
            iboCapacity_ = std::max({bytes, iboCapacity_, size_t(1) << 20});
            glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(iboCapacity_), nullptr, GL_STREAM_DRAW);
            iboUsed_ = 0;
        }
        void* slot = bytes == 0 ? nullptr
                                : glMapBufferRange(GL_ELEMENT_ARRAY_BUFFER, GLintptr(iboUsed_),
                                                   GLsizeiptr(bytes),
                                                   GL_MAP_WRITE_BIT | GL_MAP_INVALIDATE_RANGE_BIT |
                                                       GL_MAP_UNSYNCHRONIZED_BIT);
        if (slot) {
            std::memcpy(slot, indices_.data(), bytes);
            glUnmapBuffer(GL_ELEMENT_ARRAY_BUFFER);
            if (pickLevels) SetBaseLevel(*info, level);
            glDrawElements(GL_TRIANGLES, GLsizei(indices_.size()), GL_UNSIGNED_INT,
                           reinterpret_cast<void*>(iboUsed_));
            iboUsed_ += bytes;
            ++glDrawCalls_;
            trianglesSent_ += indices_.size() / 3;
        }
        stripsDrawn_ += counts_.size();
        vboUsed_ += n;
    }
    pending_.clear();
    firsts_.clear();
    counts_.clear();
}

TextureHandle GLDevice::CreateTexture(int width, int height, const uint8_t* rgba) {
    if (width <= 0 || height <= 0 || !rgba) return 0;
    MakeCurrent();
    GLint most = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &most);
    if (width > most || height > most) return 0;
    GLuint name = 0;
    glGenTextures(1, &name);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, name);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    // Rows top first: texture row 0 is tv 0, the top of the picture, as in Direct3D.
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
    glGenerateMipmap(GL_TEXTURE_2D);
    textures_[name] = TextureInfo{width, height, MipLevels(width, height), 0};
    glDirty_ = true;  // the binding changed under a pending batch
    return name;
}

void GLDevice::ReleaseTexture(TextureHandle texture) {
    if (texture == 0 || !textures_.count(texture)) return;
    Flush();
    MakeCurrent();
    if (texture_ == texture) texture_ = 0;
    GLuint name = texture;
    glDeleteTextures(1, &name);
    textures_.erase(texture);
    glDirty_ = true;
}

}  // namespace dl2
