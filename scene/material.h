// The material file (".MQZ") as Material::read takes it: the record is the renderer's
// (render/material.h), its reading from a file the scene's.
#pragma once

#include "platform/stream.h"
#include "render/material.h"

inline constexpr u32 MATERIAL_TEXTURE_NAMES = MATERIAL_STAGES * MATERIAL_MAX_FRAMES;
// A caller-owned table of MATERIAL_TEXTURE_NAMES names of 32 bytes, stage-major.
inline constexpr u32 MATERIAL_NAME_TABLE_SIZE = MATERIAL_TEXTURE_NAMES * 32;
// The file after its 8-byte header: seven words, four stage records of 40 bytes, the names.
inline constexpr u32 MATERIAL_FILE_BODY_SIZE = 7 * 4 + MATERIAL_STAGES * 40 + MATERIAL_NAME_TABLE_SIZE;
