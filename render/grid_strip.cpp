/*
 * Builds a grid of nx by nz cells as points scaled to 0..1 and one triangle strip that runs back
 * and forth across the rows.
 */
#include "render/background_layers.h"

u32 build_grid_strip(u32 nx, u32 nz, f32* coords, u16* indices) {
    const u32 row_points = nx + 1;
    // Without buffers the result is the point count; otherwise it is the index count.
    if (nx == 0 || nz == 0 || !coords || !indices) return row_points * (nz + 1);

    for (u32 r = 0; r <= nz; ++r)
        for (u32 c = 0; c <= nx; ++c) {
            f32* p = coords + 3 * (r * row_points + c);
            p[0] = static_cast<f32>(c) / static_cast<f32>(nx);
            p[1] = static_cast<f32>(r) / static_cast<f32>(nz);
        }

    // For nx = nz = 2 the strip is 0 3 1 4 2 5 8 4 7 3 6, or nz * (2 * nx + 1) + 1 = 11 indices.
    u32 count = 0;
    for (u32 r = 0; r < nz; ++r)
        for (u32 k = 0; k <= nx; ++k) {
            const u32 c = (r % 2 == 0) ? k : nx - k;
            // Each row after the first begins on the point the previous row ended on.
            if (r > 0 && k == 0) {
                indices[count++] = static_cast<u16>((r + 1) * row_points + c);
                continue;
            }
            indices[count++] = static_cast<u16>(r * row_points + c);
            indices[count++] = static_cast<u16>((r + 1) * row_points + c);
        }
    return count;
}
