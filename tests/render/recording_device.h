// A device that forwards every call to the real one and keeps a record of each indexed draw
// with the state the device held at that moment, so a test can check what a drawing routine
// asked of the device. Installed as d3d_device for its lifetime.
#pragma once

#include <array>
#include <vector>

#include "compat/d3d9/d3d9.h"
#include "render/device.h"

// A copy of the device state at one draw, plus the arguments of the call. Numbers and matrices are
// held by value, so later state changes do not reach back into a record. The shader and texture
// pointers hold no reference: compare them with objects the test still owns, but do not call
// through them once the owner has let go. A record takes over 3 KB, mostly the 96 vertex constants
// (1536 bytes) and the render states (1024 bytes).
struct RecordedDraw {
    IDirect3DVertexShader9* vertex_shader;
    IDirect3DPixelShader9* pixel_shader;
    // Indexed by stage, null where the stage had no texture. Stages from 4 up are not looked at.
    std::array<IDirect3DBaseTexture9*, 4> textures;
    // Indexed by the numeric value of the D3DRS_ constant, so D3DRS_CULLMODE (22) is entry 22. The
    // highest render state of Direct3D 9 is 209, so 256 entries hold them all; numbers without a
    // state keep what the device reports, or 0.
    DWORD render_state[256];
    // Stage first, then the numeric D3DTSS_ value. The highest, D3DTSS_CONSTANT, is 32, hence 33
    // entries. Filters and address modes are sampler states in Direct3D 9 and are not in here.
    DWORD stage_state[4][33];
    // Register first, then component: vs[4][1] is the y of c4. Covers c0 to c95.
    float vs[96][4];
    // The same layout for the pixel shader, c0 to c7 only.
    float ps[8][4];
    // The fixed-function world matrix. View and projection are not recorded, and a vertex shader
    // that takes its matrices from constants has them in vs instead.
    D3DMATRIX world;
    // Signed offset the device adds to each index before it fetches a vertex.
    INT base_vertex;
    // Length of the vertex range the call declares, not the number of indices it reads.
    UINT vertex_count;
    // Position of the first index in the bound index buffer, counted in indices and not in bytes.
    UINT start_index;
    // Counts primitives, so the indices read depend on the primitive type, which is not kept: 2
    // primitives of a triangle list read 6 indices, of a strip 4.
    UINT primitive_count;
    // Returns the raw DWORD. States that carry a float, such as D3DRS_FOGSTART, come back as the
    // bits of that float. The index is not checked against the 256 entries.
    DWORD rs(D3DRENDERSTATETYPE s) const { return render_state[s]; }
    // The stage has to be 0 to 3; nothing checks it.
    DWORD tss(int stage, D3DTEXTURESTAGESTATETYPE t) const { return stage_state[stage][t]; }
};

// Keeps no state of its own besides the records: setters go straight to the inner device, and
// DrawIndexedPrimitive reads everything back from there. State set before the recorder was
// installed therefore shows up in the records too. A method added to the interface needs a
// forwarder here as well, since a call on the recorder reaches the inner device only through one.
class RecordingDevice final : public IDirect3DDevice9 {
public:
    // The initialiser list runs before the body, so inner takes the real device before the global
    // is overwritten; the other way round the recorder would forward to itself without end. Build
    // it after the device has been created, because inner is read just once and a null would be
    // dereferenced at the first call.
    RecordingDevice() : inner(d3d_device) { d3d_device = this; }
    // Writes back the pointer saved at construction, whatever d3d_device holds by now. Nested
    // recorders must go in reverse order, and the device must not be replaced while a recorder is
    // installed.
    ~RecordingDevice() { d3d_device = inner; }
    // A copy would have a destructor of its own and write d3d_device a second time, possibly after
    // the first recorder had put it back.
    RecordingDevice(const RecordingDevice&) = delete;
    RecordingDevice& operator=(const RecordingDevice&) = delete;

    // One entry per DrawIndexedPrimitive, in call order, growing until the test clears it. A
    // reference to an entry lasts only until the next indexed draw, as push_back may move the
    // storage.
    std::vector<RecordedDraw> draws;
    // Not owned: the constructor adds no reference and the destructor releases none.
    IDirect3DDevice9* inner;

    // The object comes from the inner device, so draws made through it do not pass the recorder.
    HRESULT QueryInterface(REFIID riid, void** object) override { return inner->QueryInterface(riid, object); }
    // Counts references of the inner device. The recorder itself is not counted and lives as long
    // as its C++ object, which may be a local variable.
    ULONG AddRef() override { return inner->AddRef(); }
    ULONG Release() override { return inner->Release(); }
    // Takes the snapshot first and draws afterwards, so a draw the inner device rejects is
    // recorded as well; the caller still gets the inner device's result.
    HRESULT DrawIndexedPrimitive(D3DPRIMITIVETYPE type, INT base, UINT min_index, UINT vertices, UINT start,
                                 UINT primitives) override {
        // Zeroes the whole record. The results of the getters below are ignored, so whatever one
        // of them does not write stays 0 or null.
        RecordedDraw d{};
        inner->GetVertexShader(&d.vertex_shader);
        // The getter added a reference. Giving it back at once keeps the counts as they would be
        // without the recorder; the pointer is null when the draw uses the fixed-function
        // pipeline.
        if (d.vertex_shader) d.vertex_shader->Release();
        inner->GetPixelShader(&d.pixel_shader);
        if (d.pixel_shader) d.pixel_shader->Release();
        for (DWORD s = 0; s < 4; ++s) {
            inner->GetTexture(s, &d.textures[s]);
            if (d.textures[s]) d.textures[s]->Release();
        }
        // Walks the plain numbers 0 to 255, including those that name no render state, which is
        // why failures are ignored.
        for (DWORD r = 0; r < 256; ++r) inner->GetRenderState(static_cast<D3DRENDERSTATETYPE>(r), &d.render_state[r]);
        for (DWORD s = 0; s < 4; ++s)
            for (DWORD t = 0; t < 33; ++t)
                inner->GetTextureStageState(s, static_cast<D3DTEXTURESTAGESTATETYPE>(t), &d.stage_state[s][t]);
        // The last argument counts registers of four floats: 96 of them fill the 384 floats of vs
        // exactly. Change the array and this count together.
        inner->GetVertexShaderConstantF(0, &d.vs[0][0], 96);
        inner->GetPixelShaderConstantF(0, &d.ps[0][0], 8);
        inner->GetTransform(D3DTS_WORLD, &d.world);
        d.base_vertex = base;
        d.vertex_count = vertices;
        d.start_index = start;
        d.primitive_count = primitives;
        // Stored before forwarding, so draws.back() is the draw in progress once the inner device
        // is reached.
        draws.push_back(d);
        return inner->DrawIndexedPrimitive(type, base, min_index, vertices, start, primitives);
    }
    HRESULT TestCooperativeLevel() override { return inner->TestCooperativeLevel(); }
    UINT GetAvailableTextureMem() override { return inner->GetAvailableTextureMem(); }
    HRESULT EvictManagedResources() override { return inner->EvictManagedResources(); }
    HRESULT GetDirect3D(IDirect3D9** ppD3D9) override { return inner->GetDirect3D(ppD3D9); }
    HRESULT GetDeviceCaps(D3DCAPS9* pCaps) override { return inner->GetDeviceCaps(pCaps); }
    HRESULT GetDisplayMode(UINT iSwapChain, D3DDISPLAYMODE* pMode) override { return inner->GetDisplayMode(iSwapChain, pMode); }
    HRESULT Reset(D3DPRESENT_PARAMETERS* pPresentationParameters) override { return inner->Reset(pPresentationParameters); }
    // Leaves no mark in draws: records of successive frames follow one another without a break.
    HRESULT Present(const RECT* pSourceRect, const RECT* pDestRect, HWND hDestWindowOverride, const RGNDATA* pDirtyRegion) override { return inner->Present(pSourceRect, pDestRect, hDestWindowOverride, pDirtyRegion); }
    HRESULT GetBackBuffer(UINT iSwapChain, UINT iBackBuffer, D3DBACKBUFFER_TYPE Type, IDirect3DSurface9** ppBackBuffer) override { return inner->GetBackBuffer(iSwapChain, iBackBuffer, Type, ppBackBuffer); }
    HRESULT CreateTexture(UINT Width, UINT Height, UINT Levels, DWORD Usage, D3DFORMAT Format, D3DPOOL Pool, IDirect3DTexture9** ppTexture, HANDLE* pSharedHandle) override { return inner->CreateTexture(Width, Height, Levels, Usage, Format, Pool, ppTexture, pSharedHandle); }
    HRESULT CreateVertexBuffer(UINT Length, DWORD Usage, DWORD FVF, D3DPOOL Pool, IDirect3DVertexBuffer9** ppVertexBuffer, HANDLE* pSharedHandle) override { return inner->CreateVertexBuffer(Length, Usage, FVF, Pool, ppVertexBuffer, pSharedHandle); }
    HRESULT CreateIndexBuffer(UINT Length, DWORD Usage, D3DFORMAT Format, D3DPOOL Pool, IDirect3DIndexBuffer9** ppIndexBuffer, HANDLE* pSharedHandle) override { return inner->CreateIndexBuffer(Length, Usage, Format, Pool, ppIndexBuffer, pSharedHandle); }
    HRESULT CreateRenderTarget(UINT Width, UINT Height, D3DFORMAT Format, D3DMULTISAMPLE_TYPE MultiSample, DWORD MultisampleQuality, BOOL Lockable, IDirect3DSurface9** ppSurface, HANDLE* pSharedHandle) override { return inner->CreateRenderTarget(Width, Height, Format, MultiSample, MultisampleQuality, Lockable, ppSurface, pSharedHandle); }
    HRESULT CreateDepthStencilSurface(UINT Width, UINT Height, D3DFORMAT Format, D3DMULTISAMPLE_TYPE MultiSample, DWORD MultisampleQuality, BOOL Discard, IDirect3DSurface9** ppSurface, HANDLE* pSharedHandle) override { return inner->CreateDepthStencilSurface(Width, Height, Format, MultiSample, MultisampleQuality, Discard, ppSurface, pSharedHandle); }
    HRESULT GetRenderTargetData(IDirect3DSurface9* pRenderTarget, IDirect3DSurface9* pDestSurface) override { return inner->GetRenderTargetData(pRenderTarget, pDestSurface); }
    HRESULT GetFrontBufferData(UINT iSwapChain, IDirect3DSurface9* pDestSurface) override { return inner->GetFrontBufferData(iSwapChain, pDestSurface); }
    HRESULT CreateOffscreenPlainSurface(UINT Width, UINT Height, D3DFORMAT Format, D3DPOOL Pool, IDirect3DSurface9** ppSurface, HANDLE* pSharedHandle) override { return inner->CreateOffscreenPlainSurface(Width, Height, Format, Pool, ppSurface, pSharedHandle); }
    HRESULT SetRenderTarget(DWORD RenderTargetIndex, IDirect3DSurface9* pRenderTarget) override { return inner->SetRenderTarget(RenderTargetIndex, pRenderTarget); }
    HRESULT GetRenderTarget(DWORD RenderTargetIndex, IDirect3DSurface9** ppRenderTarget) override { return inner->GetRenderTarget(RenderTargetIndex, ppRenderTarget); }
    HRESULT SetDepthStencilSurface(IDirect3DSurface9* pNewZStencil) override { return inner->SetDepthStencilSurface(pNewZStencil); }
    HRESULT GetDepthStencilSurface(IDirect3DSurface9** ppZStencilSurface) override { return inner->GetDepthStencilSurface(ppZStencilSurface); }
    HRESULT BeginScene() override { return inner->BeginScene(); }
    HRESULT EndScene() override { return inner->EndScene(); }
    HRESULT Clear(DWORD Count, const D3DRECT* pRects, DWORD Flags, D3DCOLOR Color, float Z, DWORD Stencil) override { return inner->Clear(Count, pRects, Flags, Color, Z, Stencil); }
    HRESULT SetTransform(D3DTRANSFORMSTATETYPE State, const D3DMATRIX* pMatrix) override { return inner->SetTransform(State, pMatrix); }
    HRESULT GetTransform(D3DTRANSFORMSTATETYPE State, D3DMATRIX* pMatrix) override { return inner->GetTransform(State, pMatrix); }
    HRESULT MultiplyTransform(D3DTRANSFORMSTATETYPE State, const D3DMATRIX* pMatrix) override { return inner->MultiplyTransform(State, pMatrix); }
    HRESULT SetViewport(const D3DVIEWPORT9* pViewport) override { return inner->SetViewport(pViewport); }
    HRESULT GetViewport(D3DVIEWPORT9* pViewport) override { return inner->GetViewport(pViewport); }
    HRESULT SetMaterial(const D3DMATERIAL9* pMaterial) override { return inner->SetMaterial(pMaterial); }
    HRESULT GetMaterial(D3DMATERIAL9* pMaterial) override { return inner->GetMaterial(pMaterial); }
    HRESULT SetLight(DWORD Index, const D3DLIGHT9* pLight) override { return inner->SetLight(Index, pLight); }
    HRESULT GetLight(DWORD Index, D3DLIGHT9* pLight) override { return inner->GetLight(Index, pLight); }
    HRESULT LightEnable(DWORD Index, BOOL Enable) override { return inner->LightEnable(Index, Enable); }
    HRESULT GetLightEnable(DWORD Index, BOOL* pEnable) override { return inner->GetLightEnable(Index, pEnable); }
    // Not logged when it is set. A value that is overwritten before the next indexed draw leaves
    // no trace in the records.
    HRESULT SetRenderState(D3DRENDERSTATETYPE State, DWORD Value) override { return inner->SetRenderState(State, Value); }
    HRESULT GetRenderState(D3DRENDERSTATETYPE State, DWORD* pValue) override { return inner->GetRenderState(State, pValue); }
    HRESULT GetTexture(DWORD Stage, IDirect3DBaseTexture9** ppTexture) override { return inner->GetTexture(Stage, ppTexture); }
    HRESULT SetTexture(DWORD Stage, IDirect3DBaseTexture9* pTexture) override { return inner->SetTexture(Stage, pTexture); }
    HRESULT GetTextureStageState(DWORD Stage, D3DTEXTURESTAGESTATETYPE Type, DWORD* pValue) override { return inner->GetTextureStageState(Stage, Type, pValue); }
    HRESULT SetTextureStageState(DWORD Stage, D3DTEXTURESTAGESTATETYPE Type, DWORD Value) override { return inner->SetTextureStageState(Stage, Type, Value); }
    HRESULT GetSamplerState(DWORD Sampler, D3DSAMPLERSTATETYPE Type, DWORD* pValue) override { return inner->GetSamplerState(Sampler, Type, pValue); }
    HRESULT SetSamplerState(DWORD Sampler, D3DSAMPLERSTATETYPE Type, DWORD Value) override { return inner->SetSamplerState(Sampler, Type, Value); }
    HRESULT SetScissorRect(const RECT* pRect) override { return inner->SetScissorRect(pRect); }
    HRESULT GetScissorRect(RECT* pRect) override { return inner->GetScissorRect(pRect); }
    // Forwarded without a record, so draws.size() does not count it.
    HRESULT DrawPrimitive(D3DPRIMITIVETYPE PrimitiveType, UINT StartVertex, UINT PrimitiveCount) override { return inner->DrawPrimitive(PrimitiveType, StartVertex, PrimitiveCount); }
    HRESULT DrawPrimitiveUP(D3DPRIMITIVETYPE PrimitiveType, UINT PrimitiveCount, const void* pVertexStreamZeroData, UINT VertexStreamZeroStride) override { return inner->DrawPrimitiveUP(PrimitiveType, PrimitiveCount, pVertexStreamZeroData, VertexStreamZeroStride); }
    HRESULT CreateVertexDeclaration(const D3DVERTEXELEMENT9* pVertexElements, IDirect3DVertexDeclaration9** ppDecl) override { return inner->CreateVertexDeclaration(pVertexElements, ppDecl); }
    HRESULT SetVertexDeclaration(IDirect3DVertexDeclaration9* pDecl) override { return inner->SetVertexDeclaration(pDecl); }
    HRESULT GetVertexDeclaration(IDirect3DVertexDeclaration9** ppDecl) override { return inner->GetVertexDeclaration(ppDecl); }
    HRESULT SetFVF(DWORD FVF) override { return inner->SetFVF(FVF); }
    HRESULT GetFVF(DWORD* pFVF) override { return inner->GetFVF(pFVF); }
    HRESULT CreateVertexShader(const DWORD* pFunction, IDirect3DVertexShader9** ppShader) override { return inner->CreateVertexShader(pFunction, ppShader); }
    HRESULT SetVertexShader(IDirect3DVertexShader9* pShader) override { return inner->SetVertexShader(pShader); }
    HRESULT GetVertexShader(IDirect3DVertexShader9** ppShader) override { return inner->GetVertexShader(ppShader); }
    HRESULT SetVertexShaderConstantF(UINT StartRegister, const float* pConstantData, UINT Vector4fCount) override { return inner->SetVertexShaderConstantF(StartRegister, pConstantData, Vector4fCount); }
    HRESULT GetVertexShaderConstantF(UINT StartRegister, float* pConstantData, UINT Vector4fCount) override { return inner->GetVertexShaderConstantF(StartRegister, pConstantData, Vector4fCount); }
    HRESULT SetStreamSource(UINT StreamNumber, IDirect3DVertexBuffer9* pStreamData, UINT OffsetInBytes, UINT Stride) override { return inner->SetStreamSource(StreamNumber, pStreamData, OffsetInBytes, Stride); }
    HRESULT GetStreamSource(UINT StreamNumber, IDirect3DVertexBuffer9** ppStreamData, UINT* pOffsetInBytes, UINT* pStride) override { return inner->GetStreamSource(StreamNumber, ppStreamData, pOffsetInBytes, pStride); }
    HRESULT SetIndices(IDirect3DIndexBuffer9* pIndexData) override { return inner->SetIndices(pIndexData); }
    HRESULT GetIndices(IDirect3DIndexBuffer9** ppIndexData) override { return inner->GetIndices(ppIndexData); }
    HRESULT CreatePixelShader(const DWORD* pFunction, IDirect3DPixelShader9** ppShader) override { return inner->CreatePixelShader(pFunction, ppShader); }
    HRESULT SetPixelShader(IDirect3DPixelShader9* pShader) override { return inner->SetPixelShader(pShader); }
    HRESULT GetPixelShader(IDirect3DPixelShader9** ppShader) override { return inner->GetPixelShader(ppShader); }
    HRESULT SetPixelShaderConstantF(UINT StartRegister, const float* pConstantData, UINT Vector4fCount) override { return inner->SetPixelShaderConstantF(StartRegister, pConstantData, Vector4fCount); }
    HRESULT GetPixelShaderConstantF(UINT StartRegister, float* pConstantData, UINT Vector4fCount) override { return inner->GetPixelShaderConstantF(StartRegister, pConstantData, Vector4fCount); }
    // Draws by index but leaves no record either; only DrawIndexedPrimitive adds to draws.
    HRESULT DrawIndexedPrimitiveUP(D3DPRIMITIVETYPE type, UINT min_index, UINT vertices, UINT primitives,
                                   const void* indices, D3DFORMAT format, const void* data, UINT stride) override {
        return inner->DrawIndexedPrimitiveUP(type, min_index, vertices, primitives, indices, format, data, stride);
    }
};
