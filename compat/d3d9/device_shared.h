// What the device's files share: the call counter and small conversions. Only compat/d3d9 includes this.
#pragma once

#include "compat/d3d9/device.h"

namespace d3d9 {

#define D3D_CALL() ++d3d_call_count

inline void colour_to_floats(D3DCOLOR c, float out[4]) {
    out[0] = float((c >> 16) & 0xFF) / 255.f;
    out[1] = float((c >> 8) & 0xFF) / 255.f;
    out[2] = float(c & 0xFF) / 255.f;
    out[3] = float(c >> 24) / 255.f;
}
inline D3DMATRIX identity() {
    D3DMATRIX m{};
    m._11 = m._22 = m._33 = m._44 = 1.f;
    return m;
}
inline D3DMATRIX multiply(const D3DMATRIX& a, const D3DMATRIX& b) {
    D3DMATRIX r{};
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            r.m[i][j] = a.m[i][0] * b.m[0][j] + a.m[i][1] * b.m[1][j] + a.m[i][2] * b.m[2][j] + a.m[i][3] * b.m[3][j];
    return r;
}
// A surface whose pixels can be read back as colour.
inline bool readable_colour(const Surface* s) {
    return s && s->gl_texture_ && !format_info(s->format_).depth && !format_info(s->format_).compressed &&
           (s->kind_ != Surface::Kind::TextureLevel || (s->usage_ & D3DUSAGE_RENDERTARGET));
}

}  // namespace d3d9
