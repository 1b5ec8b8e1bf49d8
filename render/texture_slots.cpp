/*
 * Loads images from memory into a table of device textures, where a texture's id is its index, and
 * sets those textures on the eight texture stages. The loader first tries to put the built-in
 * image in slot 0, then takes the lowest empty slot, decodes the file at a power-of-two size and
 * stores the result there. stage_texture_ids remembers which id each stage holds, so bind_texture
 * can skip a repeated SetTexture. Code that calls SetTexture directly has to call
 * forget_stage_texture afterwards, or that memory no longer matches the device.
 */
#include "render/texture_slots.h"

#include <cstdio>
#include <cstring>

#include "compat/d3dx9/d3dx9.h"
#include "platform/interface_release.h"
#include "platform/text.h"
#include "render/device.h"
#include "render/state_cache.h"

IDirect3DTexture9* texture_slots[TEXTURE_SLOT_COUNT] = {};
TextureId stage_texture_ids[8] = {TEXTURE_NONE, TEXTURE_NONE, TEXTURE_NONE, TEXTURE_NONE,
                                  TEXTURE_NONE, TEXTURE_NONE, TEXTURE_NONE, TEXTURE_NONE};

namespace {

bool default_texture_made = false;

constexpr u32 DEFAULT_SIDE = 64;

// The built-in image: white over most of the lower half, darkening towards the top-right
// corner to a bluish grey. Three bytes per pixel (blue, green, red), rows from the top.
const u8* default_image() {
    // The static buffer is filled on the first call and handed out again on later ones, so callers
    // must not write to it or free it.
    static u8 pixels[DEFAULT_SIDE * DEFAULT_SIDE * 3];
    static bool made = false;
    if (made) return pixels;
    made = true;
    const f32 left[3] = {151, 163, 167}, right[3] = {74, 77, 79};  // red, green, blue of the top row
    for (u32 y = 0; y < DEFAULT_SIDE; ++y) {
        const f32 v = static_cast<f32>(y) / 40.0f;
        // A smoothstep of 1 - v: row 0 gives 1, row 20 gives 0.5 and rows from 40 down give 0,
        // which is pure white.
        const f32 shade = v >= 1.0f ? 0.0f : (1.0f - v) * (1.0f - v) * (3.0f - 2.0f * (1.0f - v)) / 1.0f;
        for (u32 x = 0; x < DEFAULT_SIDE; ++x) {
            const f32 u = static_cast<f32>(x) / static_cast<f32>(DEFAULT_SIDE - 1);
            u8* p = pixels + (y * DEFAULT_SIDE + x) * 3;
            for (int c = 0; c < 3; ++c) {
                const f32 top = left[c] + (right[c] - left[c]) * u;
                // Blends from white towards the top row's colour. At the left edge, red is 151 in
                // row 0, 255 - 104 * 0.5 = 203 in row 20 and 255 from row 40 on.
                const f32 value = 255.0f + (top - 255.0f) * shade;
                // The colour arrays are in red, green, blue order and the image is blue first, so
                // the index is reversed. Adding 0.5 rounds to the nearest byte.
                p[2 - c] = static_cast<u8>(value + 0.5f);
            }
        }
    }
    return pixels;
}

// The codes are only reported through ImageInfo; the loader bases no decision on them.
u32 format_code(D3DFORMAT f) {
    switch (f) {
    case D3DFMT_R8G8B8: return 1;
    case D3DFMT_A8R8G8B8: return 2;
    case D3DFMT_X8R8G8B8: return 3;
    case D3DFMT_DXT1: return 4;
    case D3DFMT_DXT2: return 5;
    case D3DFMT_DXT3: return 6;
    case D3DFMT_DXT4: return 7;
    case D3DFMT_DXT5: return 8;
    case D3DFMT_V8U8: return 9;
    default: return 0;
    }
}

// A name may have three letters at most, because ImageInfo::file_format holds four bytes including
// the terminator.
const char* file_format_name(D3DXIMAGE_FILEFORMAT f) {
    switch (f) {
    case D3DXIFF_BMP: return "BMP";
    case D3DXIFF_JPG: return "JPG";
    case D3DXIFF_TGA: return "TGA";
    case D3DXIFF_PNG: return "PNG";
    case D3DXIFF_DDS: return "DDS";
    case D3DXIFF_PPM: return "PPM";
    case D3DXIFF_DIB: return "DIB";
    default: return "---";
    }
}

// Writes the message with the description of the last device result in brackets, cut to fit
// error_text.
void fail(ImageInfo* info, const char* text, HRESULT last) {
    if (!info) return;
    std::snprintf(info->error_text, sizeof info->error_text, "%s(%s)", text, DXGetErrorDescription9A(last));
}

// Makes the V8U8 copy of a 32-bit texture: green becomes du (the low byte), red dv.
IDirect3DTexture9* make_dudv(IDirect3DTexture9* source, u32 width, u32 height, ImageInfo* info, HRESULT* last) {
    // The source must have four bytes per pixel, in the order blue, green, red, alpha. It stays
    // the caller's to release; the returned texture also belongs to the caller, and every failure
    // returns null with the reason in info.
    IDirect3DTexture9* dudv = nullptr;
    *last = d3d_device->CreateTexture(width, height, 1, 0, D3DFMT_V8U8, D3DPOOL_MANAGED, &dudv, nullptr);
    if (FAILED(*last) || !dudv) {
        fail(info, "Impossivel criar superficie V8U8.", *last);
        return nullptr;
    }
    D3DLOCKED_RECT from, to;
    *last = source->LockRect(0, &from, nullptr, 0);
    if (FAILED(*last)) {
        fail(info, "Impossivel travar textura.", *last);
        release_interface(dudv);
        return nullptr;
    }
    *last = dudv->LockRect(0, &to, nullptr, 0);
    if (FAILED(*last)) {
        // The source was locked first and outlives this function, so it must be unlocked before
        // leaving.
        source->UnlockRect(0);
        fail(info, "Impossivel travar tex_dudv.", *last);
        release_interface(dudv);
        return nullptr;
    }
    for (u32 y = 0; y < height; ++y) {
        // Rows are found through each texture's own Pitch, which may be larger than width times
        // the pixel size.
        const u8* s = static_cast<const u8*>(from.pBits) + static_cast<size_t>(y) * from.Pitch;
        u8* d = static_cast<u8*>(to.pBits) + static_cast<size_t>(y) * to.Pitch;
        for (u32 x = 0; x < width; ++x) {
            // The bytes go across unchanged although V8U8 channels are signed: a source byte of
            // 0xFF is read as -1/127, not as 1.
            d[x * 2 + 0] = s[x * 4 + 1];  // U from green
            d[x * 2 + 1] = s[x * 4 + 2];  // V from red
        }
    }
    *last = source->UnlockRect(0);
    if (FAILED(*last)) {
        dudv->UnlockRect(0);
        fail(info, "Impossivel destravar textura.", *last);
        release_interface(dudv);
        return nullptr;
    }
    *last = dudv->UnlockRect(0);
    if (FAILED(*last)) {
        fail(info, "Impossivel destravar tex_dudv.", *last);
        release_interface(dudv);
        return nullptr;
    }
    return dudv;
}

}  // namespace

// Largest power of two not above n, capped at 4096: 100 gives 64, 64 gives 64, 5000 gives 4096 and
// 0 gives 0. Comparing with n / 2 keeps the doubling from passing n.
u32 floor_pow2(u32 n) {
    if (n == 0) return 0;
    u32 p = 1;
    while (p <= n / 2 && p < 4096) p *= 2;
    return p;
}

// Without a device, or when the caps cannot be read, the answer is 256 by 256.
void get_max_texture_size(u32* width, u32* height) {
    *width = 256;
    *height = 256;
    D3DCAPS9 caps;
    if (d3d_device && SUCCEEDED(d3d_device->GetDeviceCaps(&caps))) {
        *width = caps.MaxTextureWidth;
        *height = caps.MaxTextureHeight;
    }
}

void create_default_texture() {
    // An occupied slot 0 is left alone, so a repeated call does not leak the texture already
    // there.
    if (!d3d_device || texture_slots[0]) return;
    IDirect3DTexture9* t = nullptr;
    if (FAILED(d3d_device->CreateTexture(DEFAULT_SIDE, DEFAULT_SIDE, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &t,
                                         nullptr)) ||
        !t)
        return;
    D3DLOCKED_RECT r;
    if (SUCCEEDED(t->LockRect(0, &r, nullptr, 0))) {
        const u8* image = default_image();
        for (u32 y = 0; y < DEFAULT_SIDE; ++y) {
            u8* d = static_cast<u8*>(r.pBits) + static_cast<size_t>(y) * r.Pitch;
            for (u32 x = 0; x < DEFAULT_SIDE; ++x) {
                const u8* s = image + (y * DEFAULT_SIDE + x) * 3;
                d[x * 4 + 0] = s[0];
                d[x * 4 + 1] = s[1];
                d[x * 4 + 2] = s[2];
                // The built-in image has no alpha, so each pixel is made opaque.
                d[x * 4 + 3] = 255;
            }
        }
        t->UnlockRect(0);
    }
    texture_slots[0] = t;
}

// Clears info, picks a slot, checks the file, chooses size and format, then creates the texture.
// The slot and *out are written only at the very end, so a failed load leaves the table as the
// slot search found it; the reason is in info->error_text.
bool load_texture_from_memory(const void* data, u32 size, bool dudv, bool halve, u32 max_size, ImageInfo* info,
                              TextureId* out) {
    ImageInfo scratch;
    if (!info) info = &scratch;
    std::memset(info, 0, sizeof *info);
    HRESULT last = D3D_OK;

    // Has to come before the slot search, so that the built-in image claims slot 0 and the files
    // get later slots.
    if (!default_texture_made) {
        create_default_texture();
        default_texture_made = true;
    }

    u32 slot = 0;
    while (slot < TEXTURE_SLOT_COUNT && texture_slots[slot]) ++slot;
    if (slot == TEXTURE_SLOT_COUNT) {
        fail(info, "Nenhum slot livre", last);
        return false;
    }
    if (!d3d_device || !data || size == 0) {
        last = D3DERR_INVALIDCALL;
        fail(info, "Impossivel analizar imagem", last);
        return false;
    }

    D3DXIMAGE_INFO source;
    last = D3DXGetImageInfoFromFileInMemory(data, size, &source);
    if (FAILED(last)) {
        fail(info, "Impossivel analizar imagem", last);
        return false;
    }
    info->source_width = source.Width;
    info->source_height = source.Height;
    info->source_mip_levels = source.MipLevels;
    info->source_format = format_code(source.Format);
    copy_text_bounded(info->file_format, file_format_name(source.ImageFileFormat), sizeof info->file_format);

    if (source.ResourceType != D3DRTYPE_TEXTURE) {
        fail(info, "Imagem nao contem textura.", last);
        return false;
    }
    if (source.MipLevels != 1) {
        fail(info, "Imagem contem mipmap.", last);
        return false;
    }

    u32 max_width, max_height;
    get_max_texture_size(&max_width, &max_height);
    u32 width = source.Width, height = source.Height;
    if (halve) {
        width /= 2;
        height /= 2;
    }
    // The device limit applies after rounding down. A 600 by 300 file with halve set becomes 300
    // by 150, then 256 by 128.
    width = floor_pow2(width) <= max_width ? floor_pow2(width) : max_width;
    height = floor_pow2(height) <= max_height ? floor_pow2(height) : max_height;
    if (max_size != 0) {
        // max_size is rounded down as well, so the sides stay powers of two: a max_size of 200
        // limits them to 128. Zero means no limit.
        const u32 limit = floor_pow2(max_size);
        if (width > limit) width = limit;
        if (height > limit) height = limit;
    }
    // A side that halving took to 0 would ask the loader for the file's own size.
    if (width == 0) width = 1;
    if (height == 0) height = 1;

    D3DFORMAT format = source.Format;
    if (FAILED(d3d->CheckDeviceFormat(0, D3DDEVTYPE_HAL, present_params.BackBufferFormat, 0, D3DRTYPE_TEXTURE,
                                      format))) {
        // When the device refuses the file's format, the DXT formats with full alpha fall back to
        // 32 bits to keep it; everything else, DXT1 included, asks for 24 bits without alpha.
        const bool compressed_alpha = format == D3DFMT_DXT2 || format == D3DFMT_DXT3 || format == D3DFMT_DXT4 ||
                                      format == D3DFMT_DXT5;
        format = compressed_alpha ? D3DFMT_A8R8G8B8 : D3DFMT_R8G8B8;
    }
    // make_dudv reads four bytes per pixel, so this overrides whatever format was chosen above.
    if (dudv) format = D3DFMT_A8R8G8B8;

    IDirect3DTexture9* texture = nullptr;
    // One mip level only. The colour key 0xFF000000 turns opaque black pixels into transparent
    // black.
    last = D3DXCreateTextureFromFileInMemoryEx(d3d_device, data, size, width, height, 1, 0, format, D3DPOOL_MANAGED,
                                               D3DX_DEFAULT, D3DX_DEFAULT, 0xFF000000u, nullptr, nullptr, &texture);
    if (FAILED(last) || !texture) {
        if (texture) texture->Release();
        fail(info, "Impossivel abrir imagem.", last);
        return false;
    }

    // D3DX may adjust size and format to what the device supports, so the values reported are read
    // back from the texture.
    D3DSURFACE_DESC desc;
    std::memset(&desc, 0, sizeof desc);
    texture->GetLevelDesc(0, &desc);
    info->texture_width = desc.Width;
    info->texture_height = desc.Height;
    info->texture_format = format_code(desc.Format);

    // Below quality 2 the image stays an ordinary 32-bit texture and the load still succeeds.
    if (dudv && get_effective_quality() >= 2) {
        IDirect3DTexture9* bump = make_dudv(texture, desc.Width, desc.Height, info, &last);
        // The 32-bit texture is no longer needed whether or not the copy was made; on failure
        // make_dudv has already filled in the error text.
        release_interface(texture);
        if (!bump) return false;
        texture = bump;
        info->texture_format = format_code(D3DFMT_V8U8);
    }

    texture_slots[slot] = texture;
    if (out) *out = slot;
    return true;
}

void release_texture_slot(TextureId id) {
    if (id >= TEXTURE_SLOT_COUNT) return;
    // Stages still holding this texture are switched to slot 0 before the release. Otherwise
    // stage_texture_ids would keep the id, and a new image loaded into the same slot would be
    // taken as already set by bind_texture.
    for (u32 stage = 0; stage < 8; ++stage)
        if (stage_texture_ids[stage] == id) {
            if (id == 0) {
                // Texture 0 cannot stand in for itself: the stage is left with none.
                if (d3d_device) d3d_device->SetTexture(stage, nullptr);
                stage_texture_ids[stage] = TEXTURE_NONE;
            } else {
                bind_texture(stage, 0, false, true);
            }
        }
    if (texture_slots[id]) texture_slots[id]->Release();
    texture_slots[id] = nullptr;
}

// An id outside the table, such as TEXTURE_NONE, sets no texture. Stages from 8 up are ignored.
void bind_texture(u32 stage, TextureId id, bool clamp, bool linear) {
    if (!d3d_device || stage >= 8) return;
    const u32 filter = linear ? D3DTEXF_LINEAR : D3DTEXF_POINT;
    const u32 address = clamp ? D3DTADDRESS_CLAMP : D3DTADDRESS_WRAP;
    // Filter and addressing are applied before the early return below, because the same texture
    // may be wanted with different sampling.
    set_sampler_filter_and_address(stage, filter, address);
    if (id == stage_texture_ids[stage]) return;
    d3d_device->SetTexture(stage, id < TEXTURE_SLOT_COUNT ? texture_slots[id] : nullptr);
    stage_texture_ids[stage] = id;
}

void bind_texture_stage0(TextureId id, bool clamp, bool linear) { bind_texture(0, id, clamp, linear); }

// Needed after a direct SetTexture call: with the id forgotten, the next bind_texture of a real
// texture reaches the device again.
void forget_stage_texture(u32 stage) {
    if (stage < 8) stage_texture_ids[stage] = TEXTURE_NONE;
}

void empty_texture_slots() {
    for (IDirect3DTexture9*& t : texture_slots) t = nullptr;
}

void release_all_texture_slots() {
    for (IDirect3DTexture9*& t : texture_slots) release_interface(t);
}
