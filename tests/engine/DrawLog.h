/*
 * Draws walks a recorded call list in order, keeping a running copy of every render state and of
 * the texture bound at stage 0. For each DrawPrimitive it saves a snapshot of both, together with
 * a pointer back to the call.
 */
#pragma once
// Replays recorded device calls and notes the state each draw was made with.
#include <map>
#include <vector>

#include "platform/RecordingDevice.h"

namespace dl2::test {

struct DrawnPrimitive {
    std::map<uint32_t, uint32_t> states;
    TextureHandle texture = 0;
    // Points into the vector passed to Draws, so that vector must outlive the results.
    const DeviceCall* call = nullptr;
    uint32_t State(uint32_t s) const {
        auto it = states.find(s);
        // A state never set before the draw reads as 0xDEAD, which keeps it distinct from a state
        // set to 0.
        return it == states.end() ? 0xDEADu : it->second;
    }
};

inline std::vector<DrawnPrimitive> Draws(const std::vector<DeviceCall>& calls,
                                         std::map<uint32_t, uint32_t> states = {}) {
    std::vector<DrawnPrimitive> out;
    TextureHandle texture = 0;
    for (const auto& c : calls) {
        if (c.op == DeviceOp::SetRenderState) states[c.a] = c.b;
        // Only stage 0 is tracked; bindings to other stages are ignored.
        if (c.op == DeviceOp::SetTexture && c.a == 0) texture = c.b;
        if (c.op == DeviceOp::DrawPrimitive) out.push_back({states, texture, &c});
    }
    return out;
}

}  // namespace dl2::test
