// ID3DXFont: text laid out by FontFace and drawn as pre-transformed, textured quads from the glyph
// atlas, one draw per atlas page, with the device states saved before and given back after.
#include <atomic>
#include <cstring>
#include <new>
#include <vector>

#include "compat/d3dx9/font_face.h"

namespace d3dx {
namespace {

// Draws text with glyph images and line positions from a FontFace. DrawTextA asks the face for the
// lines, turns each visible glyph into six vertices sorted by atlas page, uploads changed pages
// and then draws between Begin() and End(). Those two share saved_ and a depth counter, so only
// the outermost pair touches the device states, and a caller can wrap several draws in one pair to
// spare that work. The create functions at the end check their arguments, open the face and hand
// out the first reference.
struct Vertex {
    float x, y, z, rhw;
    D3DCOLOR colour;
    float u, v;
};
// Must describe Vertex exactly, in Direct3D's fixed order: position with rhw, then diffuse colour,
// then one pair of texture coordinates.
constexpr DWORD kVertexFormat = D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_TEX1;

struct RenderValue {
    D3DRENDERSTATETYPE state;
    DWORD value;
};
// SavedStates::render is indexed like this table, so a row added here is saved and restored with
// no other change.
const RenderValue kRenderStates[] = {
    {D3DRS_ALPHABLENDENABLE, TRUE},
    {D3DRS_SRCBLEND, D3DBLEND_SRCALPHA},
    {D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA},
    {D3DRS_BLENDOP, D3DBLENDOP_ADD},
    {D3DRS_SEPARATEALPHABLENDENABLE, FALSE},
    {D3DRS_ALPHATESTENABLE, FALSE},
    {D3DRS_ZENABLE, FALSE},
    {D3DRS_ZWRITEENABLE, FALSE},
    {D3DRS_CULLMODE, D3DCULL_NONE},
    {D3DRS_FILLMODE, D3DFILL_SOLID},
    {D3DRS_FOGENABLE, FALSE},
    {D3DRS_STENCILENABLE, FALSE},
    {D3DRS_SCISSORTESTENABLE, FALSE},
    {D3DRS_COLORWRITEENABLE, 0xF},
    {D3DRS_SRGBWRITEENABLE, FALSE},
};

struct StageValue {
    DWORD stage;
    D3DTEXTURESTAGESTATETYPE state;
    DWORD value;
};
// White texels times the diffuse colour leave the text colour, and alpha becomes glyph coverage
// times the colour's own alpha. Disabling stage 1 ends the chain, whatever the game had set up
// there.
const StageValue kStageStates[] = {
    {0, D3DTSS_COLOROP, D3DTOP_MODULATE},
    {0, D3DTSS_COLORARG1, D3DTA_TEXTURE},
    {0, D3DTSS_COLORARG2, D3DTA_DIFFUSE},
    {0, D3DTSS_ALPHAOP, D3DTOP_MODULATE},
    {0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE},
    {0, D3DTSS_ALPHAARG2, D3DTA_DIFFUSE},
    {0, D3DTSS_TEXCOORDINDEX, 0},
    {0, D3DTSS_TEXTURETRANSFORMFLAGS, D3DTTFF_DISABLE},
    {1, D3DTSS_COLOROP, D3DTOP_DISABLE},
    {1, D3DTSS_ALPHAOP, D3DTOP_DISABLE},
};

struct SamplerValue {
    D3DSAMPLERSTATETYPE state;
    DWORD value;
};
// Glyph texels map one to one onto pixels, so point sampling reproduces them exactly.
const SamplerValue kSamplerStates[] = {
    {D3DSAMP_MAGFILTER, D3DTEXF_POINT}, {D3DSAMP_MINFILTER, D3DTEXF_POINT}, {D3DSAMP_MIPFILTER, D3DTEXF_NONE},
    {D3DSAMP_ADDRESSU, D3DTADDRESS_CLAMP}, {D3DSAMP_ADDRESSV, D3DTADDRESS_CLAMP},
};

constexpr std::size_t kRenderCount = sizeof kRenderStates / sizeof kRenderStates[0];
constexpr std::size_t kStageCount = sizeof kStageStates / sizeof kStageStates[0];
constexpr std::size_t kSamplerCount = sizeof kSamplerStates / sizeof kSamplerStates[0];

// What the font changes, as it was before.
struct SavedStates {
    DWORD render[kRenderCount];
    DWORD stage[kStageCount];
    DWORD sampler[kSamplerCount];
    // The device's Get calls add a reference to each interface they return, so every non-null
    // pointer here is owned until restore_states() releases it.
    IDirect3DBaseTexture9* texture = nullptr;
    IDirect3DVertexShader9* vertex_shader = nullptr;
    IDirect3DPixelShader9* pixel_shader = nullptr;
    IDirect3DVertexDeclaration9* declaration = nullptr;
    DWORD fvf = 0;
    IDirect3DVertexBuffer9* stream = nullptr;
    UINT stream_offset = 0;
    UINT stream_stride = 0;
};

// Takes the pointer by reference so that it is null afterwards and a second call does nothing.
template <typename T>
void release(T*& p) {
    if (p) p->Release();
    p = nullptr;
}

class Font final : public ID3DXFont {
public:
    // Holds a reference on the device for as long as the font lives, and takes over the face.
    Font(IDirect3DDevice9* device, const LOGFONTA& logfont, std::unique_ptr<FontFace> face)
        : device_(device), logfont_(logfont), face_(std::move(face)) {
        device_->AddRef();
    }

    // Offers no interface at all, not even IUnknown, and clears the output so that the caller
    // holds no stale pointer.
    HRESULT QueryInterface(REFIID, void** object) override {
        if (object) *object = nullptr;
        return E_NOINTERFACE;
    }
    ULONG AddRef() override { return ++references_; }
    ULONG Release() override {
        // The count is kept in a local because no member may be read once the object is deleted.
        ULONG left = --references_;
        if (left == 0) delete this;
        return left;
    }

    HRESULT GetDevice(LPDIRECT3DDEVICE9* out) override {
        if (!out) return D3DERR_INVALIDCALL;
        // The caller receives its own reference and has to release it.
        device_->AddRef();
        *out = device_;
        return S_OK;
    }
    HRESULT GetLogFont(LOGFONTA* out) override {
        if (!out) return D3DERR_INVALIDCALL;
        *out = logfont_;
        return S_OK;
    }

    // Calls nest: with the depth going 0, 1, 2, only the first step saves. Saving again at depth 1
    // would overwrite the game's states with the font's own.
    HRESULT Begin() override {
        if (begin_depth_++ == 0) save_and_set_states();
        return S_OK;
    }
    HRESULT End() override {
        // An End() without a Begin() is refused, since saved_ would hold nothing to give back.
        if (begin_depth_ == 0) return D3DERR_INVALIDCALL;
        if (--begin_depth_ == 0) restore_states();
        return S_OK;
    }
    // The textures live in the managed pool, which Direct3D restores by itself after a reset, so
    // neither call has work to do.
    HRESULT OnLostDevice() override { return S_OK; }
    HRESULT OnResetDevice() override { return S_OK; }

    INT DrawTextA(LPCSTR text, INT count, LPRECT rect, DWORD format, D3DCOLOR colour) override;

private:
    // Private, so outside code can end a font only through Release(). The textures go before the
    // reference on the device that made them.
    ~Font() {
        for (IDirect3DTexture9*& t : textures_) release(t);
        device_->Release();
    }
    void save_and_set_states();
    void restore_states();
    bool upload_pages();

    IDirect3DDevice9* device_;
    LOGFONTA logfont_;
    std::unique_ptr<FontFace> face_;
    std::atomic<ULONG> references_{1};
    int begin_depth_ = 0;
    // Meaningful only while begin_depth_ is above zero.
    SavedStates saved_;
    std::vector<IDirect3DTexture9*> textures_;  // one per atlas page
};

// Each state is read before it is overwritten. The font's values then stay in force until
// restore_states(), so draws inside an outer Begin() rely on the game not changing them in
// between.
void Font::save_and_set_states() {
    SavedStates& s = saved_;
    for (std::size_t i = 0; i < kRenderCount; ++i) {
        device_->GetRenderState(kRenderStates[i].state, &s.render[i]);
        device_->SetRenderState(kRenderStates[i].state, kRenderStates[i].value);
    }
    for (std::size_t i = 0; i < kStageCount; ++i) {
        device_->GetTextureStageState(kStageStates[i].stage, kStageStates[i].state, &s.stage[i]);
        device_->SetTextureStageState(kStageStates[i].stage, kStageStates[i].state, kStageStates[i].value);
    }
    for (std::size_t i = 0; i < kSamplerCount; ++i) {
        device_->GetSamplerState(0, kSamplerStates[i].state, &s.sampler[i]);
        device_->SetSamplerState(0, kSamplerStates[i].state, kSamplerStates[i].value);
    }
    // Texture and stream are not set here but are saved all the same: DrawTextA binds its pages to
    // stage 0, and DrawPrimitiveUP leaves stream 0 unset.
    device_->GetTexture(0, &s.texture);
    device_->GetVertexShader(&s.vertex_shader);
    device_->GetPixelShader(&s.pixel_shader);
    device_->GetVertexDeclaration(&s.declaration);
    device_->GetFVF(&s.fvf);
    device_->GetStreamSource(0, &s.stream, &s.stream_offset, &s.stream_stride);
    // Without shaders the fixed-function pipeline runs, which is what makes the stage states above
    // take effect.
    device_->SetVertexShader(nullptr);
    device_->SetPixelShader(nullptr);
    // Comes after both reads above, because setting an FVF replaces the current vertex
    // declaration.
    device_->SetFVF(kVertexFormat);
}

void Font::restore_states() {
    SavedStates& s = saved_;
    for (std::size_t i = 0; i < kRenderCount; ++i) device_->SetRenderState(kRenderStates[i].state, s.render[i]);
    for (std::size_t i = 0; i < kStageCount; ++i)
        device_->SetTextureStageState(kStageStates[i].stage, kStageStates[i].state, s.stage[i]);
    for (std::size_t i = 0; i < kSamplerCount; ++i) device_->SetSamplerState(0, kSamplerStates[i].state, s.sampler[i]);
    device_->SetTexture(0, s.texture);
    device_->SetVertexShader(s.vertex_shader);
    device_->SetPixelShader(s.pixel_shader);
    // Whichever of the two was set last is what the device had: an FVF, or else a declaration.
    if (s.fvf != 0) device_->SetFVF(s.fvf);
    else device_->SetVertexDeclaration(s.declaration);
    device_->SetStreamSource(0, s.stream, s.stream_offset, s.stream_stride);
    // Released only now that the device has been given them back and holds references of its own.
    release(s.texture);
    release(s.vertex_shader);
    release(s.pixel_shader);
    release(s.declaration);
    release(s.stream);
}

// Copies every page changed since the last draw to its texture (white texels, coverage as alpha).
bool Font::upload_pages() {
    std::vector<AtlasPage>& pages = face_->pages();
    // Texture i belongs to page i. The list only grows, so textures already made keep their
    // places.
    if (textures_.size() < pages.size()) textures_.resize(pages.size(), nullptr);
    for (std::size_t i = 0; i < pages.size(); ++i) {
        AtlasPage& page = pages[i];
        // A clean page is skipped only if it has a texture.
        if (!page.dirty && textures_[i]) continue;
        if (!textures_[i] && FAILED(device_->CreateTexture(page.side, page.side, 1, 0, D3DFMT_A8R8G8B8,
                                                           D3DPOOL_MANAGED, &textures_[i], nullptr)))
            return false;
        D3DLOCKED_RECT locked;
        if (FAILED(textures_[i]->LockRect(0, &locked, nullptr, 0))) return false;
        for (int y = 0; y < page.side; ++y) {
            // Rows are stepped by the driver's pitch, which can be larger than 4 * side.
            std::uint8_t* row = static_cast<std::uint8_t*>(locked.pBits) + std::ptrdiff_t(y) * locked.Pitch;
            const std::uint8_t* coverage = &page.coverage[std::size_t(y) * page.side];
            for (int x = 0; x < page.side; ++x) {
                row[4 * x + 0] = row[4 * x + 1] = row[4 * x + 2] = 255;
                // A8R8G8B8 lies in memory as blue, green, red, alpha, so the fourth byte is alpha.
                row[4 * x + 3] = coverage[x];
            }
        }
        textures_[i]->UnlockRect(0);
        // Cleared only after the copy, so a page whose lock failed is tried again on the next
        // draw.
        page.dirty = false;
    }
    return true;
}

INT Font::DrawTextA(LPCSTR text, INT count, LPRECT rect, DWORD format, D3DCOLOR colour) {
    if (!text || !rect) return 0;
    // A negative count means text up to its terminator. Otherwise the terminator still ends it
    // early: count 5 on "abc" gives 3.
    std::size_t length = count < 0 ? std::strlen(text) : strnlen(text, static_cast<std::size_t>(count));
    const unsigned char* bytes = reinterpret_cast<const unsigned char*>(text);
    Layout layout;
    try {
        layout = face_->layout(bytes, length, *rect, format);
    } catch (const std::bad_alloc&) {
        return 0;
    }
    // For centred or bottom text the result runs from the rectangle's top to the end of the text.
    // With a rectangle from 10 to 110 and text 20 high at the bottom, top is 90 and the result is
    // 90 + 20 - 10 = 100.
    INT result = (format & (DT_VCENTER | DT_BOTTOM)) ? layout.top + layout.height - rect->top : layout.height;
    // Measuring ends here, before any device call, and changes the caller's rectangle.
    if (format & DT_CALCRECT) {
        *rect = layout.bounds;
        return length == 0 ? 0 : result;
    }
    if (length == 0) return 0;

    // Quads per atlas page, cut to the rectangle unless DT_NOCLIP.
    bool clip = !(format & DT_NOCLIP);
    std::vector<std::vector<Vertex>> batches(face_->pages().size());
    for (std::size_t n = 0; n < layout.lines.size(); ++n) {
        const LayoutLine& line = layout.lines[n];
        int baseline = layout.top + static_cast<int>(n) * layout.line_height + face_->ascent();
        int pen = line.x;
        for (std::size_t i = line.begin; i < line.end; ++i) {
            const Glyph& g = face_->glyph(bytes[i]);
            if (g.width > 0 && g.page >= 0) {
                int x0 = pen + g.left, y0 = baseline - g.top, x1 = x0 + g.width, y1 = y0 + g.height;
                int tx = g.x, ty = g.y;
                if (clip) {
                    // The texture origin moves with the cut edge so that the rest of the glyph
                    // keeps its scale. With left at 10, x0 = 7, tx = 21 and width 8, the quad
                    // covers pixels 10 to 15 and texels 24 to 29.
                    if (x0 < rect->left) { tx += rect->left - x0; x0 = rect->left; }
                    if (y0 < rect->top) { ty += rect->top - y0; y0 = rect->top; }
                    x1 = std::min<int>(x1, rect->right);
                    y1 = std::min<int>(y1, rect->bottom);
                }
                // A glyph wholly outside the rectangle ends up with an empty or reversed span and
                // is dropped.
                if (x1 > x0 && y1 > y0) {
                    if (static_cast<std::size_t>(g.page) >= batches.size()) batches.resize(g.page + 1);
                    float side = static_cast<float>(face_->pages()[g.page].side);
                    // Direct3D samples pixel centres at whole coordinates: edges sit half a pixel before.
                    float l = x0 - 0.5f, t = y0 - 0.5f, r = x1 - 0.5f, b = y1 - 0.5f;
                    // With the half-pixel shift, each pixel centre falls on a texel centre: for tx
                    // = 24 on a 256 page the first pixel samples 24.5 / 256.
                    float u0 = tx / side, v0 = ty / side;
                    float u1 = (tx + x1 - x0) / side, v1 = (ty + y1 - y0) / side;
                    std::vector<Vertex>& batch = batches[g.page];
                    batch.push_back({l, t, 0.0f, 1.0f, colour, u0, v0});
                    batch.push_back({r, t, 0.0f, 1.0f, colour, u1, v0});
                    batch.push_back({l, b, 0.0f, 1.0f, colour, u0, v1});
                    batch.push_back({r, t, 0.0f, 1.0f, colour, u1, v0});
                    batch.push_back({r, b, 0.0f, 1.0f, colour, u1, v1});
                    batch.push_back({l, b, 0.0f, 1.0f, colour, u0, v1});
                }
            }
            pen = face_->advance(pen, bytes[i], format);
        }
    }

    // Comes after the glyph loop, which can still add glyphs to the atlas, and before Begin(), so
    // a failure returns with the device states untouched.
    if (!upload_pages()) return 0;
    Begin();
    for (std::size_t page = 0; page < batches.size(); ++page) {
        if (batches[page].empty()) continue;
        device_->SetTexture(0, textures_[page]);
        device_->DrawPrimitiveUP(D3DPT_TRIANGLELIST, static_cast<UINT>(batches[page].size() / 3),
                                 batches[page].data(), sizeof(Vertex));
    }
    End();
    return result;
}

// Fields without a counterpart, such as underline and escapement, stay zero. The name is copied at
// full array length and may lack a terminator, which FontFace::open() allows for.
LOGFONTA logfont_of(const D3DXFONT_DESCA& desc) {
    LOGFONTA f{};
    f.lfHeight = desc.Height;
    f.lfWidth = static_cast<LONG>(desc.Width);
    f.lfWeight = static_cast<LONG>(desc.Weight);
    f.lfItalic = desc.Italic ? 1 : 0;
    f.lfCharSet = desc.CharSet;
    f.lfOutPrecision = desc.OutputPrecision;
    f.lfQuality = desc.Quality;
    f.lfPitchAndFamily = desc.PitchAndFamily;
    std::memcpy(f.lfFaceName, desc.FaceName, LF_FACESIZE);
    return f;
}

}  // namespace
}  // namespace d3dx

HRESULT D3DXCreateFontIndirect(LPDIRECT3DDEVICE9 pDevice, const LOGFONTA* pLogFont, LPD3DXFONT* ppFont) {
    // Cleared before any check, so a failed call leaves null in the caller's pointer.
    if (ppFont) *ppFont = nullptr;
    if (!pDevice || !pLogFont || !ppFont) return D3DERR_INVALIDCALL;
    try {
        std::unique_ptr<d3dx::FontFace> face = d3dx::FontFace::open(*pLogFont);
        if (!face) return D3DXERR_INVALIDDATA;
        *ppFont = new d3dx::Font(pDevice, *pLogFont, std::move(face));
        return S_OK;
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    }
}

// Checks only what it reads itself. The overload above tests the device and the output pointer.
HRESULT D3DXCreateFontIndirect(LPDIRECT3DDEVICE9 pDevice, const D3DXFONT_DESCA* pDesc, LPD3DXFONT* ppFont) {
    if (ppFont) *ppFont = nullptr;
    if (!pDesc) return D3DERR_INVALIDCALL;
    LOGFONTA logfont = d3dx::logfont_of(*pDesc);
    return D3DXCreateFontIndirect(pDevice, &logfont, ppFont);
}
