/*
 * Draws each model's polygons as triangle strips, one DrawPrimitive per polygon with at most 11
 * corners. The model's first vertex serves as the normal for every corner. Render modes 1 and 2
 * use white ambient, and mode 2 also turns culling off and draws orange.
 */
#include "engine/Models.h"

#include <algorithm>

#include "engine/Textures.h"
#include "engine/V3DMath.h"

namespace dl2 {

void TVorak3D_Models::Draw(ISurface& surface, TVorak3D_Textures& textures, int renderMode) {
    IRenderDevice& dev = surface.Device();
    VertexModel buffer[11];
    for (const auto& m : Models) {
        textures.SelectTexture(-1);
        dev.SetRenderState(D3DRS_ZWRITEENABLE, 1);
        const bool white = renderMode == 1 || renderMode == 2;
        dev.SetRenderState(D3DRS_AMBIENT, white ? RGBColor(255, 255, 255) : RGBColor(10, 10, 10));
        const Vec3 normal = m.Vertices.empty() ? Vec3() : m.Vertices[0];
        for (const auto& p : m.Polygons) {
            const size_t corners = std::min<size_t>(p.VertexRefs.size(), 11);
            uint32_t n = 0;
            for (size_t c = 0; c < corners; ++c) {
                const auto& r = p.VertexRefs[c];
                // Corner references outside the model's vertex list are skipped, so a strip may
                // have fewer corners than the polygon.
                if (r.Index < 0 || size_t(r.Index) >= m.Vertices.size()) continue;
                buffer[n++] = MakeVertex(m.Vertices[size_t(r.Index)], normal, r.tu, r.tv);
            }
            ApplyPolygonStates(dev, textures, p, renderMode);
            if (renderMode == 2) {
                dev.SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
                dev.SetRenderState(D3DRS_AMBIENT, RGBColor(255, 150, 0));
            }
            if (n > 0) dev.DrawPrimitive(D3DPT_TRIANGLESTRIP, FVF_MODEL, buffer, n, 0);
        }
    }
}

}  // namespace dl2
