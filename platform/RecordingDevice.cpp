/*
 * Implements the recording device, canvas and surface. Every device call is logged with its
 * arguments, and the state maps are updated to mirror what a real device would hold. Canvas calls
 * are logged together with the font, brush and pen settings in force at that moment. A surface
 * Flip ends the frame on both recorders, which either rotates the log into lastFrame or keeps it
 * growing. In count-only mode nothing is logged, but counts and state are still updated.
 */
#include "platform/RecordingDevice.h"

#include <cmath>
#include <cstring>

namespace dl2 {

RecordingDevice::RecordingDevice() {
    // The values a freshly made device reports.
    renderStates[D3DRS_FILLMODE] = D3DFILL_SOLID;
    // Only these states, the three transforms, viewport and material start with values;
    // GetRenderState reports 0 for any other state until it is set.
    renderStates[D3DRS_ZWRITEENABLE] = 1;
    renderStates[D3DRS_SRCBLEND] = D3DBLEND_ONE;
    renderStates[D3DRS_DESTBLEND] = D3DBLEND_ZERO;
    renderStates[D3DRS_CULLMODE] = D3DCULL_CCW;
    renderStates[D3DRS_ALPHABLENDENABLE] = 0;
    renderStates[D3DRS_LIGHTING] = 1;
    renderStates[D3DRS_AMBIENT] = 0;
    transforms[D3DTS_VIEW] = D3DMatrix::Identity();
    transforms[D3DTS_PROJECTION] = D3DMatrix::Identity();
    transforms[D3DTS_WORLD] = D3DMatrix::Identity();
}

// Every entry point goes through here, so counts rise even in count-only mode. There the caller
// writes its arguments into the reused scratch_ slot, which keeps the callers' code identical in
// both modes without growing calls.
DeviceCall& RecordingDevice::Record(DeviceOp op) {
    ++counts[size_t(op)];
    if (countOnly) {
        scratch_.op = op;
        return scratch_;
    }
    // The reference stays valid only until the next Record, since emplace_back may reallocate
    // calls.
    calls.emplace_back();
    calls.back().op = op;
    return calls.back();
}

void RecordingDevice::Clear(int x, int y, int width, int height, uint32_t flags, uint32_t color,
                            float z, uint32_t stencil) {
    DeviceCall& c = Record(DeviceOp::Clear);
    c.a = uint32_t(x);
    c.b = uint32_t(y);
    c.c = uint32_t(width);
    c.d = uint32_t(height);
    c.e = flags;
    c.f = color;
    c.z = z;
}

void RecordingDevice::BeginScene() {
    Record(DeviceOp::BeginScene);
    inScene = true;
}

void RecordingDevice::EndScene() {
    Record(DeviceOp::EndScene);
    inScene = false;
}

void RecordingDevice::SetTransform(uint32_t state, const D3DMatrix& m) {
    DeviceCall& c = Record(DeviceOp::SetTransform);
    c.a = state;
    c.matrix = m;
    // The state maps are updated in both modes, so tests can inspect the final device state even
    // when nothing was logged.
    transforms[state] = m;
}

void RecordingDevice::SetViewport(const D3DViewport& vp) {
    Record(DeviceOp::SetViewport).viewport = vp;
    viewport = vp;
}

void RecordingDevice::SetMaterial(const D3DMaterial& m) {
    Record(DeviceOp::SetMaterial).material = m;
    material = m;
}

void RecordingDevice::SetRenderState(uint32_t state, uint32_t value) {
    DeviceCall& c = Record(DeviceOp::SetRenderState);
    c.a = state;
    c.b = value;
    renderStates[state] = value;
}

uint32_t RecordingDevice::GetRenderState(uint32_t state) {
    auto it = renderStates.find(state);
    return it == renderStates.end() ? 0 : it->second;
}

void RecordingDevice::SetTexture(uint32_t stage, TextureHandle texture) {
    DeviceCall& c = Record(DeviceOp::SetTexture);
    c.a = stage;
    c.b = texture;
    textures[stage] = texture;
}

void RecordingDevice::SetTextureStageState(uint32_t stage, uint32_t type, uint32_t value) {
    DeviceCall& c = Record(DeviceOp::SetTextureStageState);
    c.a = stage;
    c.b = type;
    c.c = value;
    stageStates[{stage, type}] = value;
}

void RecordingDevice::SetLight(uint32_t index, const D3DLight& light) {
    DeviceCall& c = Record(DeviceOp::SetLight);
    c.a = index;
    c.light = light;
    lights[index] = light;
}

void RecordingDevice::LightEnable(uint32_t index, bool enable) {
    DeviceCall& c = Record(DeviceOp::LightEnable);
    c.a = index;
    c.b = enable ? 1 : 0;
    if (enable)
        enabledLights.insert(index);
    else
        enabledLights.erase(index);
}

void RecordingDevice::DrawPrimitive(uint32_t primitiveType, uint32_t fvf, const void* vertices,
                                    uint32_t vertexCount, uint32_t flags) {
    DeviceCall& c = Record(DeviceOp::DrawPrimitive);
    // The vertex total counts every draw, including count-only draws and formats whose vertices
    // are not copied.
    drawnVertices += vertexCount;
    c.a = primitiveType;
    c.b = fvf;
    c.c = vertexCount;
    c.d = flags;
    if (countOnly) return;
    // Vertices are copied only for the two known formats; any other fvf is logged with its
    // arguments alone.
    if (fvf == FVF_WORLD) {
        const auto* v = static_cast<const VertexWorld*>(vertices);
        c.worldVertices.assign(v, v + vertexCount);
    } else if (fvf == FVF_MODEL) {
        const auto* v = static_cast<const VertexModel*>(vertices);
        c.modelVertices.assign(v, v + vertexCount);
    }
}

TextureHandle RecordingDevice::CreateTexture(int width, int height, const uint8_t* rgba) {
    // Handles start at 1 and only grow, so 0 stays free to mean "no texture" and released handles
    // are never reused.
    TextureHandle h = nextTexture_++;
    DeviceCall& c = Record(DeviceOp::CreateTexture);
    c.a = h;
    c.b = uint32_t(width);
    c.c = uint32_t(height);
    TextureInfo& info = liveTextures[h];
    info.width = width;
    info.height = height;
    // The byte count is width*height*4; for example 2x3 keeps 24 bytes.
    if (keepPixels && rgba && width > 0 && height > 0)
        info.rgba.assign(rgba, rgba + size_t(width) * size_t(height) * 4);
    return h;
}

void RecordingDevice::ReleaseTexture(TextureHandle texture) {
    Record(DeviceOp::ReleaseTexture).a = texture;
    liveTextures.erase(texture);
}

void RecordingDevice::EndFrame() {
    ++frames;
    // With keepHistory the current list keeps growing across frames and lastFrame is left as it
    // was.
    if (keepHistory) return;
    lastFrame = std::move(calls);
    calls.clear();
}

void RecordingDevice::ClearRecord() {
    calls.clear();
    lastFrame.clear();
    // frames and every state map survive; only the log, the per-op counts and the vertex total
    // restart.
    counts.fill(0);
    drawnVertices = 0;
}

std::vector<const DeviceCall*> RecordingDevice::CallsOf(DeviceOp op) const {
    std::vector<const DeviceCall*> out;
    for (const auto& c : calls)
        if (c.op == op) out.push_back(&c);
    return out;
}

// The snapshot carries font name, size, colour and weight, brush style and colour, and pen colour.
CanvasCall RecordingCanvas::Make(CanvasCall::Op op) const {
    CanvasCall c;
    c.op = op;
    c.fontName = fontName;
    c.fontSize = fontSize;
    c.fontColor = fontColor;
    c.fontBold = fontBold;
    c.brushStyle = brushStyle;
    c.brushColor = brushColor;
    c.penColor = penColor;
    return c;
}

void RecordingCanvas::TextOut(int x, int y, const std::string& text) {
    // Only the two text calls count toward textCount; Rectangle and Release do not.
    ++textCount;
    if (countOnly) return;
    CanvasCall c = Make(CanvasCall::TextOut);
    c.x = x;
    c.y = y;
    c.text = text;
    calls.push_back(std::move(c));
}

int RecordingCanvas::TextWidth(const std::string& text) {
    // Points become pixels at 96 dpi. At size 10 a character is 0.6*13.33, so "Hello" measures 40
    // and TextHeight gives 13.
    double pixels = fontSize * 96.0 / 72.0;
    return int(std::lround(0.6 * pixels * double(text.size())));
}

int RecordingCanvas::TextHeight(const std::string& text) {
    return int(std::lround(fontSize * 96.0 / 72.0));
}

void RecordingCanvas::TextRect(int left, int top, int right, int bottom, int x, int y,
                               const std::string& text) {
    ++textCount;
    if (countOnly) return;
    CanvasCall c = Make(CanvasCall::TextRect);
    c.left = left;
    c.top = top;
    c.right = right;
    c.bottom = bottom;
    c.x = x;
    c.y = y;
    c.text = text;
    calls.push_back(std::move(c));
}

void RecordingCanvas::Rectangle(int left, int top, int right, int bottom) {
    if (countOnly) return;
    CanvasCall c = Make(CanvasCall::Rectangle);
    c.left = left;
    c.top = top;
    c.right = right;
    c.bottom = bottom;
    calls.push_back(std::move(c));
}

void RecordingCanvas::Release() {
    if (countOnly) return;
    calls.push_back(Make(CanvasCall::Release));
}

void RecordingCanvas::EndFrame() {
    if (keepHistory) return;
    lastFrame = std::move(calls);
    calls.clear();
}

void RecordingSurface::Flip() {
    ++flips;
    device.EndFrame();
    canvas.EndFrame();
}

void RecordingSurface::Initialize() {
    if (OnInitialize) OnInitialize();
}

void RecordingSurface::Finalize() {
    if (OnFinalize) OnFinalize();
}

void RecordingSurface::SetKeepHistory(bool keep) {
    device.keepHistory = keep;
    canvas.keepHistory = keep;
}

void RecordingSurface::SetCountOnly(bool countOnly) {
    device.countOnly = countOnly;
    canvas.countOnly = countOnly;
    // Count-only also stops keeping texture pixels, and leaving it turns keepPixels back on.
    device.keepPixels = !countOnly;
}

}  // namespace dl2
