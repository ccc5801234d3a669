// The device's lighting: the enabled lights gathered once they change, and for each batch the
// point lights that reach it, in a block of the uniform ring.
#include <epoxy/gl.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/gl/GLDevice.h"

namespace dl2 {

void GLDevice::GatherLighting() {
    lightingOn_ = GetRenderState(D3DRS_LIGHTING) != 0;
    pointLights_.clear();
    directional_ = {0, 0, 0};
    for (uint32_t i = 0; i < kLightSlots; ++i) {
        if (!lights_[i].enabled) continue;
        const D3DLight& l = lights_[i].light;
        // The engine's corner normals carry no surface direction (they are the object's pivot), so
        // every light counts as facing the surface: N.L is taken as 1. Spot lights light as points.
        const float r = l.diffuse.r * material_.diffuse.r + l.ambient.r * material_.ambient.r;
        const float g = l.diffuse.g * material_.diffuse.g + l.ambient.g * material_.ambient.g;
        const float b = l.diffuse.b * material_.diffuse.b + l.ambient.b * material_.ambient.b;
        if (l.type == D3DLIGHT_DIRECTIONAL) {
            directional_[0] += r;
            directional_[1] += g;
            directional_[2] += b;
            continue;
        }
        pointLights_.push_back({{l.position.x, l.position.y, l.position.z, 1.0f},
                                {r, g, b, 0.0f},
                                {l.attenuation0, l.attenuation1, l.attenuation2, l.range}});
    }
    ++lightingSerial_;
    lightingDirty_ = false;
}

// The point lights that reach the batch: a light lights nothing beyond its range, so one whose
// range ends short of the batch's bounding box (with a margin for rounding) adds exactly nothing
// there. Each vertex then loops over a few lights instead of every light of the scene.
void GLDevice::SelectLights() {
    batchLights_.clear();
    if (!lightingOn_ || pointLights_.empty()) return;
    float lo[3] = {pending_[0].x, pending_[0].y, pending_[0].z}, hi[3] = {lo[0], lo[1], lo[2]};
    for (const StreamVertex& v : pending_) {
        lo[0] = std::min(lo[0], v.x), hi[0] = std::max(hi[0], v.x);
        lo[1] = std::min(lo[1], v.y), hi[1] = std::max(hi[1], v.y);
        lo[2] = std::min(lo[2], v.z), hi[2] = std::max(hi[2], v.z);
    }
    // The box's corners in the world (row vectors: p * World), and the box around them.
    const float* W = world_.data();
    float wlo[3], whi[3];
    for (int c = 0; c < 8; ++c) {
        const float x = (c & 1) ? hi[0] : lo[0], y = (c & 2) ? hi[1] : lo[1], z = (c & 4) ? hi[2] : lo[2];
        for (int k = 0; k < 3; ++k) {
            const float w = x * W[k] + y * W[4 + k] + z * W[8 + k] + W[12 + k];
            wlo[k] = c ? std::min(wlo[k], w) : w;
            whi[k] = c ? std::max(whi[k], w) : w;
        }
    }
    const bool boxOk = std::isfinite(wlo[0] + wlo[1] + wlo[2] + whi[0] + whi[1] + whi[2]);
    for (size_t i = 0; i < pointLights_.size(); ++i) {
        const PointLight& l = pointLights_[i];
        if (boxOk) {
            double d2 = 0;
            for (int k = 0; k < 3; ++k) {
                const double d = std::max({double(wlo[k]) - l.pos[k], double(l.pos[k]) - whi[k], 0.0});
                d2 += d * d;
            }
            const double reach = double(l.atten[3]) * (1 + 1e-4) + 1e-3;
            if (reach >= 0 && d2 > reach * reach) continue;
        }
        batchLights_.push_back(int(i));
    }
}

void GLDevice::BindLights() {
    if (boundSerial_ == lightingSerial_ && batchLights_ == boundLights_) return;
    const size_t n = batchLights_.size();
    if (n > 0) {
        glBindBuffer(GL_UNIFORM_BUFFER, lightsUbo_);
        if (lightsUsed_ + lightsStride_ > lightsRingBytes_) {
            // Orphan the full ring; the driver keeps the old storage until its draws are done.
            glBufferData(GL_UNIFORM_BUFFER, GLsizeiptr(lightsRingBytes_), nullptr, GL_STREAM_DRAW);
            lightsUsed_ = 0;
        }
        auto* block = static_cast<uint8_t*>(glMapBufferRange(
            GL_UNIFORM_BUFFER, GLintptr(lightsUsed_), GLsizeiptr(kLightsBlockBytes),
            GL_MAP_WRITE_BIT | GL_MAP_INVALIDATE_RANGE_BIT | GL_MAP_UNSYNCHRONIZED_BIT));
        if (block) {
            // One block of three arrays (std140: every element a vec4), filled from the front.
            constexpr size_t kArray = 16 * kLightSlots;
            for (size_t j = 0; j < n; ++j) {
                const PointLight& l = pointLights_[size_t(batchLights_[j])];
                std::memcpy(block + j * 16, l.pos, 16);
                std::memcpy(block + kArray + j * 16, l.color, 16);
                std::memcpy(block + 2 * kArray + j * 16, l.atten, 16);
            }
            glUnmapBuffer(GL_UNIFORM_BUFFER);
        }
        glBindBuffer(GL_UNIFORM_BUFFER, 0);
        if (!block) {
            batchLights_.clear();  // nothing to light with
        } else {
            lightsOffset_ = lightsUsed_;
            lightsUsed_ += lightsStride_;
            glBindBufferRange(GL_UNIFORM_BUFFER, kLightsBinding, lightsUbo_, GLintptr(lightsOffset_),
                              GLsizeiptr(kLightsBlockBytes));
        }
    }
    boundLights_ = batchLights_;
    boundSerial_ = lightingSerial_;
}

}  // namespace dl2
