// The device's vertex declarations (also those made for an FVF), shaders and shader constants.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "compat/d3d9/device_shared.h"

namespace d3d9 {

// Turns the game's descriptions of vertices and shaders into objects the device can bind, and
// keeps the two banks of shader constants. A declaration comes either from an element list or from
// an FVF code, whose declaration is built once and looked up afterwards. Setters swap the bound
// object or store the values, and where needed flag what the next draw must work out again;
// getters hand out a counted reference or a copy. Shader creation reads source text, compiles it
// at once and yields an object only when that succeeds.
HRESULT Device::CreateVertexDeclaration(const D3DVERTEXELEMENT9* elements, IDirect3DVertexDeclaration9** out) {
    D3D_CALL();
    if (!out) return D3DERR_INVALIDCALL;
    *out = nullptr;
    if (!elements) return D3DERR_INVALIDCALL;
    UINT count = 0;
    while (elements[count].Stream != 0xFF) {
        const D3DVERTEXELEMENT9& e = elements[count];
        // The length test comes first, so a list without its end marker is refused after
        // MAXD3DDECLLENGTH elements instead of being read without limit.
        if (count >= MAXD3DDECLLENGTH || e.Stream >= 16 || e.Type >= D3DDECLTYPE_UNUSED || e.Usage >= kUsageCount ||
            e.UsageIndex >= 16 || e.Method > D3DDECLMETHOD_LOOKUPPRESAMPLED)
            return D3DERR_INVALIDCALL;
        // One usage and index pair may appear only once, since it is what a shader input is
        // matched by; a second TEXCOORD 0 is refused even in another stream.
        for (UINT j = 0; j < count; ++j)
            if (elements[j].Usage == e.Usage && elements[j].UsageIndex == e.UsageIndex) return D3DERR_INVALIDCALL;
        ++count;
    }
    *out = new VertexDeclaration(this, elements, count, 0);
    return D3D_OK;
}

HRESULT Device::SetVertexDeclaration(IDirect3DVertexDeclaration9* declaration) {
    D3D_CALL();
    auto* d = static_cast<VertexDeclaration*>(declaration);
    // Taken from the declaration, so GetFVF gives back the code when a declaration made for an FVF
    // is set again, and 0 when none is set.
    fvf_ = d ? d->fvf_ : 0;
    if (d == declaration_) return D3D_OK;
    hold(declaration_, d);
    ff_vertex_key_dirty_ = true;
    return D3D_OK;
}

HRESULT Device::GetVertexDeclaration(IDirect3DVertexDeclaration9** out) {
    if (!out) return D3DERR_INVALIDCALL;
    *out = declaration_;
    safe_add_ref(declaration_);
    return D3D_OK;
}

// The map keeps the creation reference until the device is destroyed, also across Reset, so
// callers must not release the result. Elements are packed in FVF order, all in stream 0: 0x112
// (XYZ, normal, one texture set) gives a position at 0, a normal at 12 and a FLOAT2 at 24, 32
// bytes in all.
VertexDeclaration* Device::declaration_for_fvf(DWORD fvf) {
    auto found = fvf_declarations_.find(fvf);
    if (found != fvf_declarations_.end()) return found->second;
    std::vector<D3DVERTEXELEMENT9> e;
    WORD offset = 0;
    auto add = [&](BYTE type, BYTE usage, BYTE index, WORD size) {
        e.push_back({0, offset, type, D3DDECLMETHOD_DEFAULT, usage, index});
        offset = WORD(offset + size);
    };
    DWORD position = fvf & D3DFVF_POSITION_MASK;
    if (position == D3DFVF_XYZRHW)
        add(D3DDECLTYPE_FLOAT4, D3DDECLUSAGE_POSITIONT, 0, 16);
    else if (position == D3DFVF_XYZW)
        add(D3DDECLTYPE_FLOAT4, D3DDECLUSAGE_POSITION, 0, 16);
    else if (position) {
        add(D3DDECLTYPE_FLOAT3, D3DDECLUSAGE_POSITION, 0, 12);
        // The XYZBn codes go up in steps of 2 from XYZB1 = 6, so XYZB3 = 10 gives (10 - 6) / 2 + 1
        // = 3 betas; plain XYZ lies below and has none.
        int betas = position >= D3DFVF_XYZB1 ? int((position - D3DFVF_XYZB1) / 2 + 1) : 0;
        bool last_indices = fvf & (D3DFVF_LASTBETA_UBYTE4 | D3DFVF_LASTBETA_D3DCOLOR);
        int weights = last_indices ? betas - 1 : betas;
        // The type stops at FLOAT4 but the size counts every weight: XYZB5 without indices
        // declares four floats and still moves the offset by 20, so the elements after it stay in
        // place.
        if (weights > 0) add(BYTE(D3DDECLTYPE_FLOAT1 + std::min(weights, 4) - 1), D3DDECLUSAGE_BLENDWEIGHT, 0, WORD(4 * weights));
        if (betas > 0 && last_indices)
            add(fvf & D3DFVF_LASTBETA_D3DCOLOR ? D3DDECLTYPE_D3DCOLOR : D3DDECLTYPE_UBYTE4, D3DDECLUSAGE_BLENDINDICES, 0, 4);
    }
    if (fvf & D3DFVF_NORMAL) add(D3DDECLTYPE_FLOAT3, D3DDECLUSAGE_NORMAL, 0, 12);
    if (fvf & D3DFVF_PSIZE) add(D3DDECLTYPE_FLOAT1, D3DDECLUSAGE_PSIZE, 0, 4);
    if (fvf & D3DFVF_DIFFUSE) add(D3DDECLTYPE_D3DCOLOR, D3DDECLUSAGE_COLOR, 0, 4);
    if (fvf & D3DFVF_SPECULAR) add(D3DDECLTYPE_D3DCOLOR, D3DDECLUSAGE_COLOR, 1, 4);
    UINT textures = std::min<UINT>((fvf & D3DFVF_TEXCOUNT_MASK) >> D3DFVF_TEXCOUNT_SHIFT, 8);
    for (UINT i = 0; i < textures; ++i) {
        // Each texture set has two format bits from bit 16 up, so set 2 is read from bits 20 and
        // 21. Zero means two floats, which is why FLOAT2 is the default case.
        switch ((fvf >> (16 + 2 * i)) & 3) {
        case D3DFVF_TEXTUREFORMAT1: add(D3DDECLTYPE_FLOAT1, D3DDECLUSAGE_TEXCOORD, BYTE(i), 4); break;
        case D3DFVF_TEXTUREFORMAT3: add(D3DDECLTYPE_FLOAT3, D3DDECLUSAGE_TEXCOORD, BYTE(i), 12); break;
        case D3DFVF_TEXTUREFORMAT4: add(D3DDECLTYPE_FLOAT4, D3DDECLUSAGE_TEXCOORD, BYTE(i), 16); break;
        default: add(D3DDECLTYPE_FLOAT2, D3DDECLUSAGE_TEXCOORD, BYTE(i), 8); break;
        }
    }
    auto* d = new VertexDeclaration(this, e.data(), UINT(e.size()), fvf);
    fvf_declarations_[fvf] = d;
    return d;
}

HRESULT Device::SetFVF(DWORD fvf) {
    D3D_CALL();
    // The last of SetFVF and SetVertexDeclaration wins.
    VertexDeclaration* d = fvf ? declaration_for_fvf(fvf) : nullptr;
    // Zero unbinds the declaration.
    fvf_ = fvf;
    if (d == declaration_) return D3D_OK;
    hold(declaration_, d);
    ff_vertex_key_dirty_ = true;
    return D3D_OK;
}

HRESULT Device::GetFVF(DWORD* fvf) {
    if (!fvf) return D3DERR_INVALIDCALL;
    *fvf = fvf_;
    return D3D_OK;
}

static std::string shader_name(const char* kind, const std::string& text) {
    // A first line comment names the shader in GL debug tools.
    std::string name = kind;
    // At most 62 characters follow the slashes. For "//blur" and a newline at 6 the length is 6 -
    // 2 = 4; without a newline find gives npos, and min cuts it to 64.
    if (text.rfind("//", 0) == 0) name += ": " + text.substr(2, std::min<size_t>(text.find('\n'), 64) - 2);
    return name;
}

HRESULT Device::CreateVertexShader(const DWORD* function, IDirect3DVertexShader9** out) {
    D3D_CALL();
    if (!out) return D3DERR_INVALIDCALL;
    *out = nullptr;
    if (!function) return D3DERR_INVALIDCALL;
    make_current();
    // The pointer is read as zero-terminated source text, not as shader tokens, so the caller must
    // pass a terminated string.
    std::string text = reinterpret_cast<const char*>(function);
    auto* shader = new VertexShader(this, text);
    if (!compile_vertex_program(text, shader_name("vertex shader", text), &shader->program_)) {
        // The caller never sees a shader that failed to compile: it is released here and the out
        // pointer stays null.
        shader->Release();
        return D3DERR_INVALIDCALL;
    }
    *out = shader;
    return D3D_OK;
}

HRESULT Device::SetVertexShader(IDirect3DVertexShader9* shader) {
    D3D_CALL();
    hold(vertex_shader_, static_cast<VertexShader*>(shader));
    return D3D_OK;
}

HRESULT Device::GetVertexShader(IDirect3DVertexShader9** out) {
    if (!out) return D3DERR_INVALIDCALL;
    *out = vertex_shader_;
    safe_add_ref(vertex_shader_);
    return D3D_OK;
}

namespace {

// The constant files: `count` registers of four floats from `start`, inside `capacity`.
HRESULT store_constants(float* file, UINT capacity, UINT start, const float* data, UINT count, bool* dirty) {
    // Subtracting only after start is known to fit keeps the unsigned sum from wrapping. With 96
    // registers, start 94 takes a count of 2 but not 3; start 96 takes only 0, which changes
    // nothing.
    if (!data || start > capacity || count > capacity - start) return D3DERR_INVALIDCALL;
    float* slot = file + start * 4;
    // Equal bytes leave the dirty flag as it was, so setting the same values again causes no
    // upload. A register is 16 bytes.
    if (std::memcmp(slot, data, count * 16) == 0) return D3D_OK;
    std::memcpy(slot, data, count * 16);
    *dirty = true;
    return D3D_OK;
}

HRESULT load_constants(const float* file, UINT capacity, UINT start, float* data, UINT count) {
    if (!data || start > capacity || count > capacity - start) return D3DERR_INVALIDCALL;
    std::memcpy(data, file + start * 4, count * 16);
    return D3D_OK;
}

}  // namespace

HRESULT Device::SetVertexShaderConstantF(UINT start, const float* data, UINT count) {
    D3D_CALL();
    return store_constants(vs_constants_, UINT(kVsConstants), start, data, count, &vs_constants_dirty_);
}

HRESULT Device::GetVertexShaderConstantF(UINT start, float* data, UINT count) {
    return load_constants(vs_constants_, UINT(kVsConstants), start, data, count);
}

HRESULT Device::CreatePixelShader(const DWORD* function, IDirect3DPixelShader9** out) {
    D3D_CALL();
    if (!out) return D3DERR_INVALIDCALL;
    *out = nullptr;
    if (!function) return D3DERR_INVALIDCALL;
    make_current();
    std::string text = reinterpret_cast<const char*>(function);
    auto* shader = new PixelShader(this, text);
    // Found out before compiling, because the compiler takes it as an argument.
    shader->ps1x_ = is_ps1x(text);
    shader->program_ = compile_pixel_program(text, shader->ps1x_, shader_name("pixel shader", text));
    if (!shader->program_) {
        shader->Release();
        return D3DERR_INVALIDCALL;
    }
    *out = shader;
    return D3D_OK;
}

HRESULT Device::SetPixelShader(IDirect3DPixelShader9* shader) {
    D3D_CALL();
    hold(pixel_shader_, static_cast<PixelShader*>(shader));
    return D3D_OK;
}

HRESULT Device::GetPixelShader(IDirect3DPixelShader9** out) {
    if (!out) return D3DERR_INVALIDCALL;
    *out = pixel_shader_;
    safe_add_ref(pixel_shader_);
    return D3D_OK;
}

HRESULT Device::SetPixelShaderConstantF(UINT start, const float* data, UINT count) {
    D3D_CALL();
    return store_constants(ps_constants_, UINT(kPsConstants), start, data, count, &ps_constants_dirty_);
}

HRESULT Device::GetPixelShaderConstantF(UINT start, float* data, UINT count) {
    return load_constants(ps_constants_, UINT(kPsConstants), start, data, count);
}

}  // namespace d3d9
