// The scrolling ground below a level's objects: the shared grid patch, the serpentine strip
// builder that the reflection, the overlay quad and the water use too, the three tile draws and
// the layers of "fundo_" textures that the level brings.
#pragma once

#include "compat/d3d9/d3d9.h"
#include "platform/id_object.h"
#include "platform/types.h"
#include "render/lights.h"
#include "render/texture_slots.h"

class TextureRegistry;

constexpr u32 BACKGROUND_LAYER_CAPACITY = 64;
constexpr u32 BACKGROUND_GRID_SIDE = 16;  // vertices per side of the patch
constexpr u32 BACKGROUND_GRID_VERTICES = BACKGROUND_GRID_SIDE * BACKGROUND_GRID_SIDE;
constexpr u32 BACKGROUND_GRID_INDICES = 466;
constexpr u32 BACKGROUND_GRID_PRIMITIVES = BACKGROUND_GRID_INDICES - 2;

// One vertex of the patch: the VERTEX_PNTT layout, 44 bytes.
struct BackgroundVertex {
    f32 x, y, z;
    f32 nx, ny, nz;
    f32 u, v;
    f32 tx, ty, tz;
};
static_assert(sizeof(BackgroundVertex) == 44);

// Laid out like a material block so that the level reader fills the same words: six words the
// background never reads, then the lighting fields (colours as bytes red, green, blue, alpha in
// memory), then a float the background draws do not read.
struct BackgroundMaterial {
    u32 unused[6];
    u32 ambient;
    u32 diffuse;
    u32 specular;
    f32 specular_power;
    f32 lighting_term;
};

// The sets the tile draws read; they point at the arrays of a BackgroundLayers.
struct BackgroundTextureSets {
    u32 count_a;
    const TextureId* a_left;
    const TextureId* a_right;
    u32 count_b;
    const TextureId* b_left;
    const TextureId* b_right;
};

extern IDirect3DIndexBuffer9* background_index_buffer;
extern IDirect3DVertexBuffer9* background_vertex_buffer;
extern BackgroundTextureSets background_textures;
extern BackgroundMaterial background_material;

// A grid of (nx + 1) x (nz + 1) points, three floats each (the third is left as it was), and its
// serpentine triangle-strip indices; returns the index count. With nx or nz 0 or an array missing
// it writes nothing and returns the point count.
u32 build_grid_strip(u32 nx, u32 nz, f32* coords, u16* indices);

// False, with both buffers released, when the patch cannot be made.
bool create_background_grid();
void release_background_grid();

// Stores the a set when count_a and both a arrays are given, then the b set likewise.
void set_background_textures(u32 count_a, u32 count_b, const TextureId* a_left, const TextureId* a_right,
                             const TextureId* b_left, const TextureId* b_right);
void draw_background_fixed(u32 row, f32 offset, bool lit);
void draw_background_shader(u32 row, f32 offset);
void draw_background_shader_hq(u32 row, f32 offset);
BackgroundMaterial* get_background_material();

class BackgroundLayers : public IdObject {
public:
    explicit BackgroundLayers(TextureRegistry* registry);
    ~BackgroundLayers();

    // True when at least the pair for n = 0 is registered.
    bool load();
    void clear();
    // The first two values are not used; scroll is the level's.
    void draw(f32 unused_x, f32 unused_z, f32 scroll);
    void set_alpha(f32 value);  // clamped to 0..1
    void set_plain(bool plain_only);

    TextureRegistry* registry;
    u32 count_a = 0;
    TextureId a_left[BACKGROUND_LAYER_CAPACITY] = {};
    TextureId a_right[BACKGROUND_LAYER_CAPACITY] = {};
    u32 count_b = 0;
    TextureId b_left[BACKGROUND_LAYER_CAPACITY] = {};
    TextureId b_right[BACKGROUND_LAYER_CAPACITY] = {};
    f32 alpha = 1.0f;  // parallax: 1 fixed in the world, 0 moves with the scroll
    u8 plain = 0;
};

// The first row drawn for a parallax factor and scroll: -1 - trunc(-0.5 x alpha x scroll).
i32 background_first_row(f32 alpha, f32 scroll);

extern BackgroundLayers background_layers;
