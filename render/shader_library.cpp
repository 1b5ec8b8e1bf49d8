/*
 * Creates and owns the Direct3D shaders and vertex declarations for parts and particles.
 * create_shader_resources makes the declarations and pixel shaders up front, while vertex shaders
 * are made on demand: an ensure function turns its key into a table entry and fills it if it is
 * still null. The tables are the shared state, and a null entry means the object was not made or
 * has no code, so a vertex shader's entry must be ensured before it is read and may still be null
 * afterwards. release_shader_resources lets go of both groups.
 */
#include "render/shader_library.h"

#include <string>

#include "platform/interface_release.h"
#include "render/device.h"
#include "render/shaders/particle_shader_sources.h"
#include "render/shaders/shader_sources.h"
#include "render/state_cache.h"

PartShaderTable reflection_shaders = {};
PartShaderTable texture_reflection_shaders = {};
PartShaderTable texture_shaders = {};
LightShaderTable reflection_ps2_shaders = {};
LightShaderTable layer_ps2_shaders = {};
IDirect3DVertexShader9* layer_bump_shaders[SHADER_LIGHT_COUNTS] = {};
IDirect3DVertexShader9* position_shaders[SHADER_LAYOUTS] = {};
IDirect3DPixelShader9* pixel_shaders[PIXEL_SHADER_SLOTS] = {};

// Indexed by a mask of seven feature bits, hence 128 entries for each of these three kinds.
IDirect3DVertexShader9* kind1_shaders[128] = {};
IDirect3DVertexShader9* kind2_shaders[128] = {};
IDirect3DVertexShader9* kind3_shaders[128] = {};
// Indexed by a mask of optional vertex elements, not by the shader's feature mask: kind 1 has 5
// optional elements (32 masks), kinds 2 and 3 have 6 (64 masks).
IDirect3DVertexDeclaration9* kind1_declarations[32] = {};
IDirect3DVertexDeclaration9* kind2_declarations[64] = {};
IDirect3DVertexDeclaration9* kind3_declarations[64] = {};
// A code's position here is the index shared by the shader table, the declaration table,
// single_kind_elements and the ensure_single calls, so the order must change in all of them
// together.
const u32 single_particle_kind_codes[SINGLE_PARTICLE_KINDS] = {4, 5, 6, 1000, 1001, 1002, 1003, 1004, 1005};
IDirect3DVertexShader9* single_particle_shaders[SINGLE_PARTICLE_KINDS] = {};
IDirect3DVertexDeclaration9* single_particle_declarations[SINGLE_PARTICLE_KINDS] = {};

namespace {

// The string is a byte container for compiled shader tokens, not readable source, which is why it
// is cast to DWORD. Null comes back for no device, no code or a refused shader.
IDirect3DVertexShader9* create_vertex_shader(const std::string& text) {
    if (!d3d_device || text.empty()) return nullptr;
    IDirect3DVertexShader9* shader = nullptr;
    if (FAILED(d3d_device->CreateVertexShader(reinterpret_cast<const DWORD*>(text.c_str()), &shader))) return nullptr;
    return shader;
}

// The entry is a reference into a table. Once filled it is reused; a key without code stays null,
// and after a failed creation the next call tries again.
void ensure_part(IDirect3DVertexShader9*& entry, PartShaderFamily family, u32 method, u32 n, u32 layout) {
    if (entry || !part_vertex_shader_has_code(family, method, n, layout)) return;
    entry = create_vertex_shader(part_vertex_shader_text(family, method, n, layout));
}

// Bounds every key before it indexes a table: formats 1000..1200 give layouts 706..906.
bool key_in_range(u32 method, u32 n, u32 layout) {
    return method < SHADER_METHODS && n < SHADER_LIGHT_COUNTS && layout < SHADER_LAYOUTS;
}

// Quality needed by each pixel-shader slot.
u32 slot_quality(u32 slot) {
    if (slot <= 7) return 2;
    if (slot <= 17) return 3;
    return 4;
}

// Success requires a real object as well as a success code, so a true result means *out can be
// bound.
bool create_declaration(const D3DVERTEXELEMENT9* elements, IDirect3DVertexDeclaration9** out) {
    if (!d3d_device) return false;
    return SUCCEEDED(d3d_device->CreateVertexDeclaration(elements, out)) && *out;
}

// Everything is read from stream 0, so one interleaved vertex buffer feeds the whole declaration.
D3DVERTEXELEMENT9 element(WORD offset, D3DDECLTYPE type, D3DDECLUSAGE usage, BYTE index) {
    return D3DVERTEXELEMENT9{0, offset, static_cast<BYTE>(type), D3DDECLMETHOD_DEFAULT, static_cast<BYTE>(usage),
                             index};
}

// Bytes an element takes in the vertex. An unlisted type counts as 0, which would make the next
// element overlap it, so a type newly used in the element tables must be added here too.
u32 type_size(BYTE type) {
    switch (type) {
    case D3DDECLTYPE_FLOAT1: return 4;
    case D3DDECLTYPE_FLOAT2: return 8;
    case D3DDECLTYPE_FLOAT3: return 12;
    case D3DDECLTYPE_FLOAT4: return 16;
    case D3DDECLTYPE_D3DCOLOR: return 4;
    default: return 0;
    }
}

struct ElementSpec {
    D3DDECLTYPE type;
    D3DDECLUSAGE usage;
    BYTE index;
};

// Fixed elements, then one optional element per set bit, tightly packed.
u32 build_declaration(const ElementSpec* fixed, u32 fixed_count, const ElementSpec* optional, u32 optional_count,
                      u32 bits, D3DVERTEXELEMENT9* out) {
    u32 count = 0;
    WORD offset = 0;
    // Appends at the running offset and then moves it on by the element's size, so the order of
    // the calls is the byte layout of the vertex.
    const auto add = [&](const ElementSpec& e) {
        out[count++] = element(offset, e.type, e.usage, e.index);
        offset = static_cast<WORD>(offset + type_size(static_cast<BYTE>(e.type)));
    };
    // For example kind 1 with bits 5 (binary 101): the fixed part fills bytes 0..27, POSITION
    // follows at 28 and TEXCOORD3 at 40, giving a 52-byte vertex. An element whose bit is clear
    // leaves no gap.
    for (u32 i = 0; i < fixed_count; ++i) add(fixed[i]);
    for (u32 i = 0; i < optional_count; ++i)
        if (bits & (1u << i)) add(optional[i]);
    // The end marker is written but not counted, so out needs room for one more element than the
    // returned number.
    out[count] = D3DVERTEXELEMENT9 D3DDECL_END();
    return count;
}

constexpr D3DDECLTYPE FLOAT1 = D3DDECLTYPE_FLOAT1, FLOAT2 = D3DDECLTYPE_FLOAT2, FLOAT3 = D3DDECLTYPE_FLOAT3,
                      COLOUR = D3DDECLTYPE_D3DCOLOR;
constexpr D3DDECLUSAGE POSITION = D3DDECLUSAGE_POSITION, NORMAL = D3DDECLUSAGE_NORMAL, TEXCOORD = D3DDECLUSAGE_TEXCOORD,
                       COLOR = D3DDECLUSAGE_COLOR;

const ElementSpec kind12_fixed[] = {{FLOAT3, TEXCOORD, 1}, {FLOAT2, TEXCOORD, 0}, {FLOAT2, TEXCOORD, 2}};
// The position in an optional table is the bit number: bit 0 is POSITION, bit 1 NORMAL, bit 2
// TEXCOORD3 and so on. Reordering a table changes both the meaning of the mask and the vertex
// layout.
const ElementSpec kind1_optional[] = {{FLOAT3, POSITION, 0}, {FLOAT3, NORMAL, 0}, {FLOAT3, TEXCOORD, 3},
                                      {FLOAT2, TEXCOORD, 4}, {FLOAT2, TEXCOORD, 5}};
const ElementSpec kind2_optional[] = {{FLOAT3, POSITION, 0}, {FLOAT3, NORMAL, 0}, {FLOAT3, TEXCOORD, 3},
                                      {FLOAT2, TEXCOORD, 4}, {FLOAT2, TEXCOORD, 5}, {FLOAT2, TEXCOORD, 6}};
// The fixed part is 12 + 8 + 12 + 12 = 44 bytes here, against 28 for kinds 1 and 2; with all six
// optional elements the vertex grows to 92.
const ElementSpec kind3_fixed[] = {{FLOAT3, TEXCOORD, 1}, {FLOAT2, TEXCOORD, 0}, {FLOAT3, TEXCOORD, 2},
                                   {FLOAT3, TEXCOORD, 7}};
const ElementSpec kind3_optional[] = {{FLOAT3, POSITION, 0}, {FLOAT3, NORMAL, 0}, {FLOAT3, TEXCOORD, 3},
                                      {FLOAT1, TEXCOORD, 4}, {FLOAT1, TEXCOORD, 5}, {FLOAT1, TEXCOORD, 6}};

// The fixed declarations of kinds 4, 5, 6 and 1000..1005, in that order.
const ElementSpec kind4[] = {{FLOAT2, TEXCOORD, 1}, {FLOAT3, POSITION, 0}, {FLOAT2, TEXCOORD, 0}};
const ElementSpec kind5[] = {{FLOAT3, POSITION, 0}, {FLOAT3, POSITION, 1}, {FLOAT1, TEXCOORD, 1}, {FLOAT2, TEXCOORD, 0}};
const ElementSpec kind6[] = {{FLOAT2, POSITION, 0}, {COLOUR, COLOR, 0}, {FLOAT3, TEXCOORD, 0}};
const ElementSpec kind1000[] = {{FLOAT3, TEXCOORD, 1}, {FLOAT3, POSITION, 0}, {FLOAT2, TEXCOORD, 0}};
const ElementSpec kind1001[] = {{FLOAT3, TEXCOORD, 1}, {FLOAT2, TEXCOORD, 0}, {FLOAT2, TEXCOORD, 2},
                                {FLOAT3, POSITION, 0}, {FLOAT2, NORMAL, 0},   {FLOAT1, TEXCOORD, 5}};
const ElementSpec kind1002[] = {{FLOAT3, POSITION, 0}, {FLOAT2, TEXCOORD, 0}, {FLOAT3, POSITION, 1},
                                {FLOAT2, TEXCOORD, 1}, {FLOAT3, TEXCOORD, 2}};
const ElementSpec kind1003[] = {{FLOAT2, TEXCOORD, 1}, {FLOAT2, TEXCOORD, 0}, {FLOAT2, POSITION, 0},
                                {FLOAT2, NORMAL, 0},   {FLOAT2, POSITION, 1}};
// Offsets run 0, 12, 24, 32, 40, 52, 56 for a 60-byte vertex; a packed colour takes only 4 bytes.
const ElementSpec kind1004[] = {{FLOAT3, POSITION, 0}, {FLOAT3, NORMAL, 0}, {FLOAT2, TEXCOORD, 0}, {FLOAT2, TEXCOORD, 1},
                                {FLOAT3, TEXCOORD, 2}, {COLOUR, COLOR, 0},  {COLOUR, COLOR, 1}};
const ElementSpec kind1005[] = {{FLOAT3, POSITION, 0}, {FLOAT2, TEXCOORD, 0}, {FLOAT3, TEXCOORD, 1}};

struct FixedDeclaration {
    const ElementSpec* elements;
    u32 count;
};
// The counts are written by hand and must equal the array lengths: too small drops elements, too
// large reads past the array.
const FixedDeclaration single_kind_elements[SINGLE_PARTICLE_KINDS] = {
    {kind4, 3}, {kind5, 4}, {kind6, 3}, {kind1000, 3}, {kind1001, 6}, {kind1002, 5}, {kind1003, 5}, {kind1004, 7},
    {kind1005, 3}};

std::string particle_shader_text(u32 kind, u32 features) { return particle_vertex_shader_text(kind, features); }

// Empty text means this combination has no shader; the entry then stays null and the text is asked
// for again on the next call.
void ensure_particle(IDirect3DVertexShader9*& entry, u32 kind, u32 features) {
    if (entry) return;
    const std::string text = particle_shader_text(kind, features);
    if (!text.empty()) entry = create_vertex_shader(text);
}

// These kinds have no feature variants, so the mask passed on is 0 and one shader per kind is
// enough.
void ensure_single(u32 index) { ensure_particle(single_particle_shaders[index], single_particle_kind_codes[index], 0); }

}  // namespace

void ensure_reflection_shader(u32 method, u32 n, VertexFormat format) {
    const u32 layout = layout_index(format);
    if (key_in_range(method, n, layout))
        ensure_part(reflection_shaders[method][n][layout], FAMILY_REFLECTION, method, n, layout);
}

void ensure_texture_reflection_shader(u32 method, u32 n, VertexFormat format) {
    const u32 layout = layout_index(format);
    if (key_in_range(method, n, layout))
        ensure_part(texture_reflection_shaders[method][n][layout], FAMILY_TEXTURE_REFLECTION, method, n, layout);
}

void ensure_texture_shader(u32 method, u32 n, VertexFormat format) {
    const u32 layout = layout_index(format);
    if (key_in_range(method, n, layout))
        ensure_part(texture_shaders[method][n][layout], FAMILY_TEXTURE, method, n, layout);
}

// The table has no method dimension; method 0 is passed only to satisfy the shared range check and
// the shader lookup.
void ensure_reflection_ps2_shader(u32 n, VertexFormat format) {
    const u32 layout = layout_index(format);
    if (key_in_range(0, n, layout))
        ensure_part(reflection_ps2_shaders[n][layout], FAMILY_REFLECTION_PS2, 0, n, layout);
}

void ensure_layer_ps2_shader(u32 n, VertexFormat format) {
    const u32 layout = layout_index(format);
    if (key_in_range(0, n, layout)) ensure_part(layer_ps2_shaders[n][layout], FAMILY_LAYER_PS2, 0, n, layout);
}

// The layout is fixed at 1, so the table is indexed by n alone.
void ensure_layer_bump_shader(u32 n) {
    if (n < SHADER_LIGHT_COUNTS) ensure_part(layer_bump_shaders[n], FAMILY_LAYER_BUMP, 0, n, 1);
}

// Only the layout selects the shader; method and n are passed as 0.
void ensure_position_shader(VertexFormat format) {
    const u32 layout = layout_index(format);
    if (layout < SHADER_LAYOUTS) ensure_part(position_shaders[layout], FAMILY_POSITION, 0, 0, layout);
}

// So a mask of 72 (64 + 8) is accepted, while 64 alone or 128 returns without touching the table.
void ensure_kind1_shader(u32 features) {
    // Bit 6 (wobble along the path) has code only together with bit 3 (wobble).
    if (features >= 128 || ((features & 64) && !(features & 8))) return;
    ensure_particle(kind1_shaders[features], 1, features);
}
void ensure_kind2_shader(u32 features) {
    if (features < 128) ensure_particle(kind2_shaders[features], 2, features);
}
void ensure_kind3_shader(u32 features) {
    if (features < 128) ensure_particle(kind3_shaders[features], 3, features);
}
// The argument here and in the calls below is the position in single_particle_kind_codes, not the
// kind: index 3 is kind 1000.
void ensure_kind4_shader() { ensure_single(0); }
void ensure_kind5_shader() { ensure_single(1); }
void ensure_kind6_shader() { ensure_single(2); }
void ensure_kind1000_shader() { ensure_single(3); }
void ensure_kind1001_shader() { ensure_single(4); }
void ensure_kind1002_shader() { ensure_single(5); }
void ensure_kind1003_shader() { ensure_single(6); }
void ensure_kind1004_shader() { ensure_single(7); }
void ensure_kind1005_shader() { ensure_single(8); }

u32 build_kind1_declaration(u32 bits, D3DVERTEXELEMENT9* out) {
    return build_declaration(kind12_fixed, 3, kind1_optional, 5, bits, out);
}
u32 build_kind2_declaration(u32 bits, D3DVERTEXELEMENT9* out) {
    return build_declaration(kind12_fixed, 3, kind2_optional, 6, bits, out);
}
u32 build_kind3_declaration(u32 bits, D3DVERTEXELEMENT9* out) {
    return build_declaration(kind3_fixed, 4, kind3_optional, 6, bits, out);
}

// Can be called again: entries already made are kept and only the null ones are tried. On failure
// it returns at once and leaves what it has made in the tables, for a later call to complete or
// release_shader_resources to free.
bool create_shader_resources() {
    if (!d3d_device) return false;
    for (u32 i = 0; i < VERTEX_FORMAT_COUNT; ++i)
        if (!vertex_declarations[i] && !create_declaration(vertex_format_elements[i], &vertex_declarations[i]))
            return false;

    const u32 quality = get_effective_quality();
    for (u32 slot = 0; slot < PIXEL_SHADER_SLOTS; ++slot) {
        // A slot above the current quality is skipped and stays null. At quality 2 only slots 0 to
        // 7 are made, at 3 slots 0 to 17; a later call at a higher quality adds the rest.
        if (quality < slot_quality(slot) || pixel_shaders[slot]) continue;
        if (slot == 13) {
            // Slot 8 comes earlier in the loop and needs the same quality, so it has been handled
            // by now. The pointer is copied without AddRef: two slots share one reference.
            pixel_shaders[13] = pixel_shaders[8];
            continue;
        }
        const std::string text = part_pixel_shader_text(slot);
        if (text.empty()) continue;
        if (FAILED(d3d_device->CreatePixelShader(reinterpret_cast<const DWORD*>(text.c_str()), &pixel_shaders[slot])) ||
            !pixel_shaders[slot]) {
            // Nulled so that a later call tries this slot again and the release does not meet a
            // stray pointer.
            pixel_shaders[slot] = nullptr;
            return false;
        }
    }

    // The largest case is kind 3 with 4 fixed and 6 optional elements plus the end marker, 11 in
    // all.
    D3DVERTEXELEMENT9 elements[16];
    // The loop bounds equal the table sizes and cover every mask of optional elements, so a
    // declaration exists for any mask once this succeeds.
    for (u32 i = 0; i < 32; ++i) {
        build_kind1_declaration(i, elements);
        if (!kind1_declarations[i] && !create_declaration(elements, &kind1_declarations[i])) return false;
    }
    for (u32 i = 0; i < 64; ++i) {
        build_kind2_declaration(i, elements);
        if (!kind2_declarations[i] && !create_declaration(elements, &kind2_declarations[i])) return false;
    }
    for (u32 i = 0; i < 64; ++i) {
        build_kind3_declaration(i, elements);
        if (!kind3_declarations[i] && !create_declaration(elements, &kind3_declarations[i])) return false;
    }
    for (u32 k = 0; k < SINGLE_PARTICLE_KINDS; ++k) {
        const FixedDeclaration& d = single_kind_elements[k];
        // With no optional table and no bits set, only the fixed list is laid out.
        build_declaration(d.elements, d.count, nullptr, 0, 0, elements);
        if (!single_particle_declarations[k] && !create_declaration(elements, &single_particle_declarations[k]))
            return false;
    }
    return true;
}

// Frees what create_shader_resources made and also what the ensure functions added since. The
// vertex_declarations table is included, as it is filled here too.
void release_shader_resources() {
    for (IDirect3DVertexDeclaration9*& d : vertex_declarations) release_interface(d);
    for (PartShaderTable* table : {&reflection_shaders, &texture_reflection_shaders, &texture_shaders})
        for (auto& by_method : *table)
            for (auto& by_n : by_method)
                for (IDirect3DVertexShader9*& s : by_n) release_interface(s);
    for (LightShaderTable* table : {&reflection_ps2_shaders, &layer_ps2_shaders})
        for (auto& by_n : *table)
            for (IDirect3DVertexShader9*& s : by_n) release_interface(s);
    for (IDirect3DVertexShader9*& s : layer_bump_shaders) release_interface(s);
    for (IDirect3DVertexShader9*& s : position_shaders) release_interface(s);

    // Slot 13 holds slot 8's object: it is forgotten, not released on its own.
    pixel_shaders[13] = nullptr;
    for (u32 slot = 0; slot < PIXEL_SHADER_SLOTS; ++slot) release_interface(pixel_shaders[slot]);

    for (IDirect3DVertexDeclaration9*& d : kind1_declarations) release_interface(d);
    for (IDirect3DVertexDeclaration9*& d : kind2_declarations) release_interface(d);
    for (IDirect3DVertexDeclaration9*& d : kind3_declarations) release_interface(d);
    for (IDirect3DVertexDeclaration9*& d : single_particle_declarations) release_interface(d);
    for (IDirect3DVertexShader9*& s : kind1_shaders) release_interface(s);
    for (IDirect3DVertexShader9*& s : kind2_shaders) release_interface(s);
    for (IDirect3DVertexShader9*& s : kind3_shaders) release_interface(s);
    for (IDirect3DVertexShader9*& s : single_particle_shaders) release_interface(s);
}
