/*
 * Turns a blend mode into the device's enable flag, operation and two factors, and remembers the
 * mode, so changing those states elsewhere without updating current_blend_mode can make the next
 * set_blend_mode skip work it needs to do.
 */
#include "render/blend_modes.h"

#include "render/state_cache.h"

BlendMode current_blend_mode = BLEND_OFF;

void set_blend_mode(BlendMode mode) {
    if (mode == current_blend_mode) return;
    current_blend_mode = mode;
    // Preset to BLEND_ADD, so each case names only what differs.
    u32 op = D3DBLENDOP_ADD, src = D3DBLEND_SRCALPHA, dest = D3DBLEND_ONE;
    switch (mode) {
    case BLEND_ALPHA: dest = D3DBLEND_INVSRCALPHA; break;
    case BLEND_ADD: break;
    // Destination minus source: 0.75 with source 0.5 at alpha 0.5 leaves 0.5.
    case BLEND_SUBTRACT: op = D3DBLENDOP_REVSUBTRACT; break;
    case BLEND_ONE_ONE: src = D3DBLEND_ONE; break;
    case BLEND_MULTIPLY: src = D3DBLEND_DESTCOLOR; dest = D3DBLEND_ZERO; break;
    case BLEND_INVERSE_ALPHA: src = D3DBLEND_INVSRCALPHA; dest = D3DBLEND_SRCALPHA; break;
    default:
        // Off (and any unknown mode) leaves the blend equation as it is.
        set_render_state_bool_cached(FALSE, &cached_alpha_blend_enable, D3DRS_ALPHABLENDENABLE);
        return;
    }
    set_render_state_bool_cached(TRUE, &cached_alpha_blend_enable, D3DRS_ALPHABLENDENABLE);
    set_render_state_cached(op, &cached_blend_op, D3DRS_BLENDOP);
    set_render_state_cached(src, &cached_src_blend, D3DRS_SRCBLEND);
    set_render_state_cached(dest, &cached_dest_blend, D3DRS_DESTBLEND);
}
