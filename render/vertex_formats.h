// The nine vertex layouts of the meshes (a file format: every offset is binding), their
// declarations and FVF codes, and the device buffers of a mesh.
#pragma once

#include "compat/d3d9/d3d9.h"
#include "platform/types.h"

using VertexFormat = u32;
constexpr VertexFormat VERTEX_PNT = 0;
constexpr VertexFormat VERTEX_PNTT = 1;
constexpr VertexFormat VERTEX_MORPH2 = 100;
constexpr VertexFormat VERTEX_MORPH2_T = 101;
constexpr VertexFormat VERTEX_MORPH3 = 200;
constexpr VertexFormat VERTEX_MORPH3_T = 201;
constexpr VertexFormat VERTEX_P = 1000;
constexpr VertexFormat VERTEX_P2 = 1100;
constexpr VertexFormat VERTEX_P3 = 1200;

constexpr u32 VERTEX_FORMAT_COUNT = 9;
extern const VertexFormat vertex_format_codes[VERTEX_FORMAT_COUNT];  // in declaration order

// One device declaration per format, in the order of vertex_format_codes.
extern IDirect3DVertexDeclaration9* vertex_declarations[VERTEX_FORMAT_COUNT];
// The element lists, each closed by D3DDECL_END.
extern const D3DVERTEXELEMENT9* const vertex_format_elements[VERTEX_FORMAT_COUNT];

u32 get_vertex_stride(VertexFormat format);  // 0 for a code that is none of the nine
u32 get_vertex_fvf(VertexFormat format);     // 0x112 for a code that is none of the nine
// Index of the format in vertex_format_codes, or -1.
int vertex_declaration_index(VertexFormat format);
// Position among 0, 1, 100, 101, 200, 201 (outside 0..5 for any other code).
u32 layout_index(VertexFormat format);

bool create_mesh_buffers(u32 triangle_count, u32 vertex_count, const u16* indices, const void* vertices,
                         VertexFormat format, IDirect3DIndexBuffer9** out_index_buffer,
                         IDirect3DVertexBuffer9** out_vertex_buffer);
void release_mesh_buffers(IDirect3DIndexBuffer9* index_buffer, IDirect3DVertexBuffer9* vertex_buffer);
