// The host side of the meshes (the record is in plugin_api/scene_records.h).
#pragma once

#include "plugin_api/scene_records.h"
#include "render/vertex_formats.h"

// The device side of every mesh: making and releasing its two buffers. They are the renderer's
// create_mesh_buffers and release_mesh_buffers; the data tools read files without a device, and
// tests stand in for one here (a device that refuses a rebuild, buffers they can count).
struct MeshBufferFunctions {
    bool (*create)(u32 triangle_count, u32 vertex_count, const u16* indices, const void* vertices,
                   VertexFormat format, IDirect3DIndexBuffer9** out_index_buffer,
                   IDirect3DVertexBuffer9** out_vertex_buffer);
    void (*release)(IDirect3DIndexBuffer9* index_buffer, IDirect3DVertexBuffer9* vertex_buffer);
};
extern MeshBufferFunctions mesh_buffer_functions;
