/*
 * Describes the mesh vertex layouts as parallel tables and copies mesh data into device buffers. A
 * format code is turned into a table index by a linear search, and that index selects the stride,
 * the FVF code, the element list and the device declaration. create_mesh_buffers uses the stride
 * to size the vertex buffer, fills both buffers and hands them over only when every step has
 * worked. The caller then owns them and can give them back with release_mesh_buffers.
 */
#include "render/vertex_formats.h"

#include <cstring>

#include "render/device.h"

namespace {

constexpr BYTE F2 = D3DDECLTYPE_FLOAT2, F3 = D3DDECLTYPE_FLOAT3;
constexpr BYTE POS = D3DDECLUSAGE_POSITION, NRM = D3DDECLUSAGE_NORMAL, TEX = D3DDECLUSAGE_TEXCOORD,
               TAN = D3DDECLUSAGE_TANGENT;
// Every element reads stream 0 with the default method, so a layout needs just one vertex buffer.
#define ELEMENT(offset, type, usage, index) {0, offset, type, D3DDECLMETHOD_DEFAULT, usage, index}

// Offsets are running byte totals: a float3 takes 12 and a float2 takes 8, so this vertex ends at
// 24 + 8 = 32, its entry in strides.
const D3DVERTEXELEMENT9 pnt[] = {ELEMENT(0, F3, POS, 0), ELEMENT(12, F3, NRM, 0), ELEMENT(24, F2, TEX, 0),
                                 D3DDECL_END()};
const D3DVERTEXELEMENT9 pntt[] = {ELEMENT(0, F3, POS, 0), ELEMENT(12, F3, NRM, 0), ELEMENT(24, F2, TEX, 0),
                                  ELEMENT(32, F3, TAN, 0), D3DDECL_END()};
// The usage index tells the shapes apart: POS 0 and NRM 0 belong to the first, POS 1 and NRM 1 to
// the second. The texture coordinates follow the shapes, so their offset differs from pnt.
const D3DVERTEXELEMENT9 morph2[] = {ELEMENT(0, F3, POS, 0),  ELEMENT(12, F3, NRM, 0), ELEMENT(24, F3, POS, 1),
                                    ELEMENT(36, F3, NRM, 1), ELEMENT(48, F2, TEX, 0), D3DDECL_END()};
const D3DVERTEXELEMENT9 morph2_t[] = {ELEMENT(0, F3, POS, 0),  ELEMENT(12, F3, NRM, 0), ELEMENT(24, F3, POS, 1),
                                      ELEMENT(36, F3, NRM, 1), ELEMENT(48, F2, TEX, 0), ELEMENT(56, F3, TAN, 0),
                                      ELEMENT(68, F3, TAN, 1), D3DDECL_END()};
const D3DVERTEXELEMENT9 morph3[] = {ELEMENT(0, F3, POS, 0),  ELEMENT(12, F3, NRM, 0), ELEMENT(24, F3, POS, 1),
                                    ELEMENT(36, F3, NRM, 1), ELEMENT(48, F3, POS, 2), ELEMENT(60, F3, NRM, 2),
                                    ELEMENT(72, F2, TEX, 0), D3DDECL_END()};
const D3DVERTEXELEMENT9 morph3_t[] = {
    ELEMENT(0, F3, POS, 0),  ELEMENT(12, F3, NRM, 0), ELEMENT(24, F3, POS, 1), ELEMENT(36, F3, NRM, 1),
    ELEMENT(48, F3, POS, 2), ELEMENT(60, F3, NRM, 2), ELEMENT(72, F2, TEX, 0), ELEMENT(80, F3, TAN, 0),
    ELEMENT(92, F3, TAN, 1), ELEMENT(104, F3, TAN, 2), D3DDECL_END()};
const D3DVERTEXELEMENT9 p1[] = {ELEMENT(0, F3, POS, 0), D3DDECL_END()};
const D3DVERTEXELEMENT9 p2[] = {ELEMENT(0, F3, POS, 0), ELEMENT(12, F3, POS, 1), D3DDECL_END()};
const D3DVERTEXELEMENT9 p3[] = {ELEMENT(0, F3, POS, 0), ELEMENT(12, F3, POS, 1), ELEMENT(24, F3, POS, 2),
                                D3DDECL_END()};
#undef ELEMENT

// Entry i belongs to vertex_format_codes[i]; a new format needs an entry at the same place in each
// of the parallel tables.
constexpr u32 strides[VERTEX_FORMAT_COUNT] = {32, 44, 56, 80, 80, 116, 12, 24, 36};
// In 0x40212, for example, 0x002 is the position, 0x010 the normal, 0x200 two texture sets, and
// 0x40000 makes the second set a float3, which carries the tangent.
constexpr u32 fvfs[VERTEX_FORMAT_COUNT] = {0x112, 0x40212, 0x140312, 0x540412, 0x1540512, 0x5540612,
                                           0x002, 0x012, 0x10112};

// Raised inside create_mesh_buffers and caught there.
struct BufferFailure {
    const char* text;
};

}  // namespace

const VertexFormat vertex_format_codes[VERTEX_FORMAT_COUNT] = {0, 1, 100, 101, 200, 201, 1000, 1100, 1200};
IDirect3DVertexDeclaration9* vertex_declarations[VERTEX_FORMAT_COUNT] = {};
const D3DVERTEXELEMENT9* const vertex_format_elements[VERTEX_FORMAT_COUNT] = {pnt,      pntt, morph2, morph2_t, morph3,
                                                                              morph3_t, p1,   p2,     p3};

// Callers must rule out -1 before using the result as an index, unless the code is known to be in
// the table.
int vertex_declaration_index(VertexFormat format) {
    for (u32 i = 0; i < VERTEX_FORMAT_COUNT; ++i)
        if (vertex_format_codes[i] == format) return static_cast<int>(i);
    return -1;
}

u32 get_vertex_stride(VertexFormat format) {
    const int i = vertex_declaration_index(format);
    return i < 0 ? 0 : strides[i];
}

u32 get_vertex_fvf(VertexFormat format) {
    const int i = vertex_declaration_index(format);
    return i < 0 ? 0x112 : fvfs[i];
}

// Closes the gaps between the code groups: 201 - 196 = 5, which is under 100 and skips the second
// step, while 101 - 98 = 3.
u32 layout_index(VertexFormat format) {
    u32 i = format;
    if (i >= 200) i -= 196;
    if (i >= 100) i -= 98;
    return i;
}

// Reads triangle_count * 3 indices and vertex_count * stride bytes of vertices. On failure it
// returns false and leaves both out pointers untouched. The buffers are in the default pool, so
// they must be released before a device reset.
bool create_mesh_buffers(u32 triangle_count, u32 vertex_count, const u16* indices, const void* vertices,
                         VertexFormat format, IDirect3DIndexBuffer9** out_index_buffer,
                         IDirect3DVertexBuffer9** out_vertex_buffer) {
    if (triangle_count == 0 || vertex_count == 0 || !indices || !vertices || !out_index_buffer || !out_vertex_buffer)
        return false;
    if (!d3d_device) return false;
    const u32 stride = get_vertex_stride(format);
    const u32 fvf = get_vertex_fvf(format);
    // 16-bit indices and stride x count must fit the device's 32-bit lengths.
    const u64 index_bytes = static_cast<u64>(triangle_count) * 6;
    // Computed in 64 bits so that an oversized mesh is noticed instead of wrapping: 50 vertices of
    // format 0 need 1600 bytes, and 100 triangles need 600.
    const u64 vertex_bytes = static_cast<u64>(stride) * vertex_count;
    // An unknown format is caught here by its zero stride; its FVF fallback of 0x112 would not
    // give it away.
    if (stride == 0 || index_bytes > 0xFFFFFFFFu || vertex_bytes > 0xFFFFFFFFu) return false;

    IDirect3DIndexBuffer9* ib = nullptr;
    IDirect3DVertexBuffer9* vb = nullptr;
    // Each failed step throws to the single handler below, which releases whichever buffers exist
    // by then; both pointers start as null for that reason.
    try {
        if (FAILED(d3d_device->CreateIndexBuffer(static_cast<UINT>(index_bytes), D3DUSAGE_WRITEONLY, D3DFMT_INDEX16,
                                                 D3DPOOL_DEFAULT, &ib, nullptr)) ||
            !ib)
            throw BufferFailure{"Impossivel criar ib"};
        if (FAILED(d3d_device->CreateVertexBuffer(static_cast<UINT>(vertex_bytes), D3DUSAGE_WRITEONLY, fvf,
                                                  D3DPOOL_DEFAULT, &vb, nullptr)) ||
            !vb)
            throw BufferFailure{"Impossivel criar vb"};
        void* p = nullptr;
        if (FAILED(vb->Lock(0, 0, &p, 0)) || !p) throw BufferFailure{"Impossivel travar vb"};
        std::memcpy(p, vertices, static_cast<size_t>(vertex_bytes));
        if (FAILED(vb->Unlock())) throw BufferFailure{"Impossivel destravar vb"};
        p = nullptr;
        if (FAILED(ib->Lock(0, 0, &p, 0)) || !p) throw BufferFailure{"Impossivel travar ib"};
        std::memcpy(p, indices, static_cast<size_t>(index_bytes));
        if (FAILED(ib->Unlock())) throw BufferFailure{"Impossivel destravar ib"};
    } catch (const BufferFailure&) {
        if (ib) ib->Release();
        if (vb) vb->Release();
        return false;
    }
    *out_vertex_buffer = vb;
    *out_index_buffer = ib;
    return true;
}

void release_mesh_buffers(IDirect3DIndexBuffer9* index_buffer, IDirect3DVertexBuffer9* vertex_buffer) {
    if (index_buffer) index_buffer->Release();
    if (vertex_buffer) vertex_buffer->Release();
}
