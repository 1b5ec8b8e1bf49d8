// Sizes and limits of the scene files (".QZO", ".MQZ", ".QZP"), shared by the readers here and
// the writers in content/.
#pragma once

#include "platform/types.h"

inline constexpr u32 SCENE_FILE_HEADER_SIZE = 8;  // every scene file starts with 8 unchecked bytes

// ".QZO": part count, parts, first mesh, optional second mesh.
inline constexpr u32 PART_RECORD_SIZE = 191;
inline constexpr u32 PART_NAME_ENTRY_SIZE = 96;  // part name, particle-system name, material name
// The registry's part-name table: objects with more parts are refused.
inline constexpr u32 PART_NAME_TABLE_ENTRIES = 1024;
inline constexpr u32 MESH_HEADER_SIZE = 12;

// ".QZP": two particle records, each after one ignored word.
inline constexpr char PARTICLE_RECORD_MAGIC[4] = {'Q', 'Z', 'P', 'B'};
inline constexpr u32 PARTICLE_CAPACITY_LIMIT = 10000;
inline constexpr u32 PARTICLE_TEXTURE_CHUNK_LENGTH = 32;
inline constexpr u32 PARTICLE_SHAPE_VERTEX_SIZE = 32;  // VERTEX_PNT
inline constexpr u32 PARTICLE_SHAPE_COUNT_LIMIT = 65535;
inline constexpr u32 BEAM_MAX_SEGMENTS = 20;  // strands whose paths the kind-6 block holds

struct ParticleKindInfo {
    u32 kind;
    u32 block_size;     // bytes of the parameter chunk
    u32 vertex_stride;  // kinds 1-3: without their optional elements
};

// The twelve kinds of the file, in code order.
inline constexpr ParticleKindInfo particle_kinds[12] = {
    {1, 1032, 28},   {2, 884, 28},    {3, 884, 44},   {4, 1936, 28},  {5, 32, 36},    {6, 812, 24},
    {1000, 12, 32},  {1001, 72, 52},  {1002, 128, 52}, {1003, 64, 40}, {1004, 1108, 64}, {1005, 3596, 32},
};

// The kind's row, or null for a kind that is not one of the twelve.
inline const ParticleKindInfo* find_particle_kind(u32 kind) {
    for (const ParticleKindInfo& info : particle_kinds)
        if (info.kind == kind) return &info;
    return nullptr;
}

// Chunks that follow a record's chunk count: the texture, the parameters, and for kind 3 the shape.
inline u32 particle_chunk_count(u32 kind) {
    if (!find_particle_kind(kind)) return 1;
    return kind == 3 ? 3 : 2;
}

// Byte offsets of the block words that divide (the generators and draws divide by them).
inline constexpr u32 ATLAS_COLUMNS_KIND2_3 = 872;
inline constexpr u32 ATLAS_ROWS_KIND2_3 = 876;
inline constexpr u32 RIBBON_PERIOD = 0;
inline constexpr u32 BEAM_SEGMENT_COUNT = 132;
inline constexpr u32 ATLAS_COLUMNS_KIND1001 = 52;
inline constexpr u32 ATLAS_ROWS_KIND1001 = 56;
inline constexpr u32 ATLAS_COLUMNS_KIND1005 = 2560;
inline constexpr u32 ATLAS_ROWS_KIND1005 = 2564;
