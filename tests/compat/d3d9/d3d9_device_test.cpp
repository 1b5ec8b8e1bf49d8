// Device behaviour: targets, clears, presentation, buffers, defaults, capabilities, bad calls.
#include "tests/compat/d3d9/d3d9_fixture.h"

#include <utility>

#include "compat/win32/picture_fit.h"

// Clip-space y = 1 must land on row 0. On the 64-pixel target, a quad from y 0 to 1 covers rows 0
// to 31, so row 31 is red and row 32 keeps the black of the clear. A flipped implementation would
// swap the two.
TEST_F(DeviceTest, TopOfClipSpaceIsRowZeroAndClockwiseTrianglesAreFront) {
    device->SetRenderState(D3DRS_LIGHTING, FALSE);  // default cull mode: counter-clockwise culled
    device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000, 1.f, 0);
    quad(-1, 0, 1, 1, 0xFFFF0000);  // upper half, red, clockwise on screen
    // Pixel centres on the quad's top and left edges belong to it, as Direct3D fills.
    EXPECT_EQ(pixel(10, 0), 0xFFFF0000u);
    EXPECT_EQ(pixel(0, 10), 0xFFFF0000u);
    EXPECT_EQ(pixel(kSize - 1, 31), 0xFFFF0000u);
    EXPECT_EQ(pixel(10, 32), 0xFF000000u);
    EXPECT_EQ(pixel(10, kSize - 1), 0xFF000000u);
    // The same quad wound the other way is culled.
    Vertex v[4] = {{-1, 0, .5f, 0xFF00FF00, 0, 0}, {1, 0, .5f, 0xFF00FF00, 0, 0}, {-1, 1, .5f, 0xFF00FF00, 0, 0},
                   {1, 1, .5f, 0xFF00FF00, 0, 0}};
    // This strip runs bottom left, bottom right, top left, which is counter-clockwise on screen.
    // It lies over the red quad, so a green pixel here would mean that the cull test has its sense
    // reversed.
    device->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, v, sizeof(Vertex));
    EXPECT_EQ(pixel(10, 0), 0xFFFF0000u);

    // Rendered into a texture and drawn back, the top row stays on top: no flips anywhere.
    IDirect3DTexture9* target = nullptr;
    ASSERT_EQ(device->CreateTexture(16, 16, 1, D3DUSAGE_RENDERTARGET, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT, &target, nullptr),
              D3D_OK);
    IDirect3DSurface9 *surface = nullptr, *back = nullptr;
    target->GetSurfaceLevel(0, &surface);
    device->GetRenderTarget(0, &back);
    // The 16 x 16 texture is filled first and the back buffer put back before the texture is
    // bound, because Direct3D does not define sampling a texture that is also the current target.
    device->SetRenderTarget(0, surface);
    device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.f, 0);
    quad(-1, 0, 1, 1, 0xFF0000FF);
    device->SetRenderTarget(0, back);
    device->SetTexture(0, target);
    // White vertices under the default MODULATE stage leave the texel colours unchanged. Each
    // texel spreads over 4 x 4 pixels, so row 2 reads texel row 0 (blue) and row 61 reads texel
    // row 15 (black).
    quad(-1, -1, 1, 1, 0xFFFFFFFF);
    EXPECT_EQ(pixel(5, 2), 0xFF0000FFu);
    EXPECT_EQ(pixel(5, kSize - 3), 0xFF000000u);
    device->SetTexture(0, nullptr);
    surface->Release();
    back->Release();
    target->Release();
}

TEST_F(DeviceTest, PointSampledCopyIsExactUnderTheHalfPixelRule) {
    unlit();
    IDirect3DTexture9* target = nullptr;
    ASSERT_EQ(device->CreateTexture(16, 16, 1, D3DUSAGE_RENDERTARGET, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT, &target, nullptr),
              D3D_OK);
    IDirect3DSurface9* surface = nullptr;
    target->GetSurfaceLevel(0, &surface);
    device->SetRenderTarget(0, surface);
    std::vector<DWORD> texels(256);
    // Red counts up, green counts down and blue steps by 7 modulo 256, so no two texels are equal
    // and a copy that is off by one texel in either direction shows up. Texel 1, for example, is
    // 0xFF01FE07.
    for (DWORD i = 0; i < 256; ++i) texels[i] = 0xFF000000 | (i << 16) | ((255 - i) << 8) | (i * 7 & 255);
    IDirect3DTexture9* source = texture(16, 16, D3DFMT_A8R8G8B8, texels);
    device->SetTexture(0, source);
    // SELECTARG1 takes the texel as it is, without multiplying by the vertex colour, so the
    // comparison below can ask for exact equality.
    device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
    // Direct3D's full-target quad runs from -0.5 to 15.5 pixels; shifts below half a pixel keep it exact.
    for (float shift : {0.f, 0.25f, -0.25f}) {
        // Converts a shift in pixels to clip units: 16 pixels span 2 units, so one pixel is 0.125.
        // Shift 0 gives d = -0.0625, half a pixel. The quad call adds d to x and subtracts it from
        // y, because clip-space y points up while rows count down.
        float d = (shift - 0.5f) * 2.f / 16.f;
        quad(-1 + d, -1 - d, 1 + d, 1 - d, 0xFFFFFFFF);
        std::vector<DWORD> got = read(surface);
        int wrong = 0;
        // Mismatches are counted and checked once per shift, so a wrong sampling rule gives one
        // failure with a total instead of up to 256 separate ones.
        for (int i = 0; i < 256; ++i) wrong += got[i] != texels[i];
        EXPECT_EQ(wrong, 0) << "shift " << shift;
    }
    device->SetTexture(0, nullptr);
    source->Release();
    surface->Release();
    target->Release();
}

// The target is 128 x 128 while the back buffer is 64 x 64, so a depth buffer of the back buffer's
// size would not cover it. The test looks at one pixel inside the smaller area and one outside.
TEST_F(DeviceTest, DepthServesRenderTargetLargerThanBackBuffer) {
    unlit();
    device->SetRenderState(D3DRS_ZENABLE, D3DZB_TRUE);
    IDirect3DTexture9* target = nullptr;
    ASSERT_EQ(device->CreateTexture(128, 128, 1, D3DUSAGE_RENDERTARGET, D3DFMT_X8R8G8B8, D3DPOOL_DEFAULT, &target,
                                    nullptr),
              D3D_OK);
    IDirect3DSurface9* surface = nullptr;
    target->GetSurfaceLevel(0, &surface);
    ASSERT_EQ(device->SetRenderTarget(0, surface), D3D_OK);
    D3DVIEWPORT9 vp;
    device->GetViewport(&vp);
    EXPECT_EQ(vp.Width, 128u);  // SetRenderTarget resets the viewport to the target
    // The clear comes after the target switch, so that depth starts at 1 over the whole larger
    // area. The near quad then stores 0.2, and the default LESSEQUAL test has to reject 0.8
    // wherever depth is really kept.
    device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL, 0xFF000000, 1.f, 0);
    quad(-1, -1, 1, 1, 0xFFFF0000, 0.2f);
    quad(-1, -1, 1, 1, 0xFF00FF00, 0.8f);  // behind: hidden everywhere, also beyond 64 x 64
    std::vector<DWORD> got = read(surface);
    // Pixels are indexed as y * 128 + x. The top byte is masked off because X8R8G8B8 leaves its
    // contents undefined.
    EXPECT_EQ(got[10 * 128 + 10] & 0xFFFFFF, 0xFF0000u);
    EXPECT_EQ(got[120 * 128 + 120] & 0xFFFFFF, 0xFF0000u);
    surface->Release();
    target->Release();
}

// The masks are set before the clear on purpose: Direct3D applies them to draws but not to Clear.
// The later draws then show what the clear really stored in colour and stencil.
TEST_F(DeviceTest, ClearIgnoresWriteMasksAndStaysInViewport) {
    unlit();
    device->SetRenderState(D3DRS_COLORWRITEENABLE, D3DCOLORWRITEENABLE_GREEN);
    device->SetRenderState(D3DRS_STENCILWRITEMASK, 0x0F);
    device->SetRenderState(D3DRS_ZWRITEENABLE, FALSE);
    device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL, 0xFF102030, 1.f, 0xFF);
    EXPECT_EQ(pixel(3, 3), 0xFF102030u);
    // A green-only mask keeps red and blue of what is there.
    quad(-1, -1, 1, 1, 0xFFC8C8C8);
    // Only the middle byte comes from the quad: 0x102030 under a green-only write of 0xC8C8C8
    // becomes 0x10C830.
    EXPECT_EQ(pixel(3, 3), 0xFF10C830u);
    // The whole stencil byte was cleared: only a reference of 0xFF passes EQUAL.
    device->SetRenderState(D3DRS_COLORWRITEENABLE, 0xF);
    device->SetRenderState(D3DRS_STENCILENABLE, TRUE);
    device->SetRenderState(D3DRS_STENCILFUNC, D3DCMP_EQUAL);
    // The default stencil read mask has every bit set, so EQUAL compares the whole byte. Had the
    // write mask of 0x0F limited the clear, the upper four bits would have kept their earlier
    // value.
    device->SetRenderState(D3DRS_STENCILREF, 0xFF);
    quad(-1, -1, 1, 1, 0xFF0000FF);
    EXPECT_EQ(pixel(3, 3), 0xFF0000FFu);
    device->SetRenderState(D3DRS_STENCILENABLE, FALSE);
    // Limited to the viewport.
    D3DVIEWPORT9 vp = {0, 0, 32, 32, 0.f, 1.f};
    device->SetViewport(&vp);
    // The viewport covers columns and rows 0 to 31, so the white reaches pixel (3, 3) while (40,
    // 40) keeps the blue of the quad before it.
    device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFFFFFFFF, 1.f, 0);
    EXPECT_EQ(pixel(3, 3), 0xFFFFFFFFu);
    EXPECT_EQ(pixel(40, 40), 0xFF0000FFu);
}

// This is the way overlapping shadow shapes are kept from darkening twice. The first quad to reach
// a pixel finds stencil 0, passes NOTEQUAL 1 and writes 1; the second quad then fails the test
// there.
TEST_F(DeviceTest, StencilNotEqualDarkensOverlapOnce) {
    unlit();
    device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL, 0xFFC8C8C8, 1.f, 0);
    device->SetRenderState(D3DRS_STENCILENABLE, TRUE);
    device->SetRenderState(D3DRS_STENCILFUNC, D3DCMP_NOTEQUAL);
    device->SetRenderState(D3DRS_STENCILREF, 1);
    device->SetRenderState(D3DRS_STENCILPASS, D3DSTENCILOP_REPLACE);
    device->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
    // ZERO and SRCCOLOR multiply what is on the target by the source colour: 200 * 128 / 255 is
    // about 100. A second pass over the same pixel would bring it down to about 50.
    device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_ZERO);
    device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_SRCCOLOR);
    quad(-1, -1, 0.5f, 1, 0xFF808080);
    quad(-0.5f, -1, 1, 1, 0xFF808080);
    // The quads cover columns 0 to 47 and 16 to 63, so column 5 lies in the first alone, column 32
    // in both and column 60 in the second alone.
    Rgba once = unpack(pixel(5, 5)), overlap = unpack(pixel(32, 5)), other = unpack(pixel(60, 5));
    expect_near(once, {100, 100, 100, -1}, 2, "left");
    expect_near(overlap, {100, 100, 100, -1}, 2, "overlap darkened once");
    expect_near(other, {100, 100, 100, -1}, 2, "right");
}

// Blue is presented and red is cleared afterwards without a Present. Reading red would mean that
// the call copies the back buffer instead of what is on screen.
TEST_F(DeviceTest, FrontBufferDataIsTheLastPresentedFrame) {
    device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF0000FF, 1.f, 0);
    device->BeginScene();
    device->EndScene();
    device->Present(nullptr, nullptr, nullptr, nullptr);
    device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFFFF0000, 1.f, 0);  // drawn, never shown
    D3DDISPLAYMODE mode;
    ASSERT_EQ(d3d->GetAdapterDisplayMode(0, &mode), D3D_OK);
    IDirect3DSurface9* desktop = nullptr;
    // GetFrontBufferData delivers the whole screen, so its destination must be an A8R8G8B8 surface
    // in system memory with the size of the display mode, not that of the window.
    ASSERT_EQ(device->CreateOffscreenPlainSurface(mode.Width, mode.Height, D3DFMT_A8R8G8B8, D3DPOOL_SYSTEMMEM, &desktop,
                                                  nullptr),
              D3D_OK);
    ASSERT_EQ(device->GetFrontBufferData(0, desktop), D3D_OK);
    // The copy is in screen coordinates. The client area's origin has to be found there before a
    // pixel of the window can be picked out.
    POINT corner = {0, 0};
    ClientToScreen(window, &corner);
    D3DLOCKED_RECT locked;
    desktop->LockRect(&locked, nullptr, 0);
    // Rows are stepped by Pitch and not by width * 4, since a locked surface may pad its rows.
    auto at = [&](LONG x, LONG y) { return *reinterpret_cast<DWORD*>(static_cast<BYTE*>(locked.pBits) + y * locked.Pitch + x * 4); };
    EXPECT_EQ(at(corner.x + 5, corner.y + 5) & 0xFFFFFF, 0x0000FFu);
    desktop->UnlockRect();
    desktop->Release();
}

// The two offsets are made to matter: vertices 0 to 3 are a red quad and 4 to 7 the same quad in
// green, so the colour on screen tells which base vertex was used.
TEST_F(DeviceTest, IndexedDrawHonoursBaseVertexAndStartIndex) {
    unlit();
    IDirect3DVertexBuffer9* vb = nullptr;
    IDirect3DIndexBuffer9* ib = nullptr;
    ASSERT_EQ(device->CreateVertexBuffer(8 * sizeof(Vertex), D3DUSAGE_WRITEONLY, kVertexFvf, D3DPOOL_DEFAULT, &vb, nullptr), D3D_OK);
    ASSERT_EQ(device->CreateIndexBuffer(6 * 2, D3DUSAGE_WRITEONLY, D3DFMT_INDEX16, D3DPOOL_DEFAULT, &ib, nullptr), D3D_OK);
    Vertex* v = nullptr;
    ASSERT_EQ(vb->Lock(0, 0, reinterpret_cast<void**>(&v), 0), D3D_OK);
    for (int k = 0; k < 2; ++k) {
        D3DCOLOR c = k ? 0xFF00FF00 : 0xFFFF0000;
        v[4 * k + 0] = {-1, 1, .5f, c, 0, 0};
        v[4 * k + 1] = {1, 1, .5f, c, 0, 0};
        v[4 * k + 2] = {-1, -1, .5f, c, 0, 0};
        v[4 * k + 3] = {1, -1, .5f, c, 0, 0};
    }
    vb->Unlock();
    WORD* index = nullptr;
    ASSERT_EQ(ib->Lock(0, 0, reinterpret_cast<void**>(&index), 0), D3D_OK);
    // The first two entries are padding that a start index of 2 skips. The strip then reads 0, 1,
    // 2, 3, to which the base vertex is added: 4, 5, 6, 7 for a base of 4.
    const WORD list[6] = {3, 3, 0, 1, 2, 3};
    std::memcpy(index, list, sizeof list);
    ib->Unlock();
    // Lock gives back what was written before.
    ASSERT_EQ(ib->Lock(6, 4, reinterpret_cast<void**>(&index), D3DLOCK_READONLY), D3D_OK);
    // Lock offsets count bytes, not indices: 6 bytes in is entry 3 of the list, which holds 1, and
    // the next entry holds 2.
    EXPECT_EQ(index[0], 1);
    EXPECT_EQ(index[1], 2);
    ib->Unlock();
    ASSERT_EQ(vb->Lock(0, 0, reinterpret_cast<void**>(&v), 0), D3D_OK);
    EXPECT_EQ(v[5].colour, 0xFF00FF00u);
    vb->Unlock();

    device->SetFVF(kVertexFvf);
    device->SetStreamSource(0, vb, 0, sizeof(Vertex));
    device->SetIndices(ib);
    EXPECT_EQ(device->DrawIndexedPrimitive(D3DPT_TRIANGLESTRIP, 4, 0, 4, 2, 2), D3D_OK);
    EXPECT_EQ(pixel(30, 30), 0xFF00FF00u);
    EXPECT_EQ(device->DrawIndexedPrimitive(D3DPT_TRIANGLESTRIP, 0, 0, 4, 2, 2), D3D_OK);
    EXPECT_EQ(pixel(30, 30), 0xFFFF0000u);
    // Two strip triangles need four indices. Starting at 5 they would run to entry 8 of a
    // six-entry buffer, so the draw is refused.
    EXPECT_EQ(device->DrawIndexedPrimitive(D3DPT_TRIANGLESTRIP, 0, 0, 4, 5, 2), D3DERR_INVALIDCALL);

    // A stride larger than the FVF's size still reads each vertex at its stride.
    device->SetStreamSource(0, vb, 0, 3 * sizeof(Vertex));
    device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.f, 0);
    EXPECT_EQ(device->DrawPrimitive(D3DPT_TRIANGLELIST, 0, 1), D3D_OK);  // vertices 0, 3, 6: the lower-left half
    // The corners are red, red and green, so the colour is a blend. The check therefore asks just
    // for something other than black, while (60, 2) in the upper-right half must stay untouched.
    EXPECT_NE(pixel(2, 60), 0xFF000000u);
    EXPECT_EQ(pixel(60, 2), 0xFF000000u);

    // The bindings hold references of their own. Without these two calls, the Release results
    // below would not be expected to reach 0.
    device->SetStreamSource(0, nullptr, 0, 0);
    device->SetIndices(nullptr);
    EXPECT_EQ(vb->Release(), 0u);  // the device held its references only while bound
    EXPECT_EQ(ib->Release(), 0u);
}

// One buffer is filled and drawn twice with nothing read back in between. If the second fill
// reached the first draw's vertices, the red left half would be missing.
TEST_F(DeviceTest, DiscardGivesFreshStorageWithoutDisturbingEarlierDraws) {
    unlit();
    IDirect3DVertexBuffer9* vb = nullptr;
    ASSERT_EQ(device->CreateVertexBuffer(4 * sizeof(Vertex), D3DUSAGE_DYNAMIC | D3DUSAGE_WRITEONLY, kVertexFvf,
                                         D3DPOOL_DEFAULT, &vb, nullptr),
              D3D_OK);
    device->SetFVF(kVertexFvf);
    device->SetStreamSource(0, vb, 0, sizeof(Vertex));
    for (int k = 0; k < 2; ++k) {
        Vertex* v = nullptr;
        // DISCARD gives up the old contents, so all four vertices have to be written again before
        // each draw.
        ASSERT_EQ(vb->Lock(0, 0, reinterpret_cast<void**>(&v), D3DLOCK_DISCARD), D3D_OK);
        float x0 = k ? 0.f : -1.f;
        D3DCOLOR c = k ? 0xFF00FF00 : 0xFFFF0000;
        v[0] = {x0, 1, .5f, c, 0, 0}, v[1] = {x0 + 1, 1, .5f, c, 0, 0}, v[2] = {x0, -1, .5f, c, 0, 0},
        v[3] = {x0 + 1, -1, .5f, c, 0, 0};
        vb->Unlock();
        device->DrawPrimitive(D3DPT_TRIANGLESTRIP, 0, 2);
    }
    EXPECT_EQ(pixel(10, 30), 0xFFFF0000u);
    EXPECT_EQ(pixel(50, 30), 0xFF00FF00u);
    device->SetStreamSource(0, nullptr, 0, 0);
    vb->Release();
}

// Each kind of state is moved away from its default first, so a Reset that leaves something alone
// is seen. The table also holds states that this test does not change.
TEST_F(DeviceTest, ResetRestoresDirect3DDefaults) {
    IDirect3DTexture9* t = texture(1, 1, D3DFMT_A8R8G8B8, {0xFFFFFFFF});
    device->SetTexture(0, t);
    device->SetRenderState(D3DRS_LIGHTING, FALSE);
    device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
    device->SetSamplerState(0, D3DSAMP_MAGFILTER, D3DTEXF_LINEAR);
    device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_ADD);
    device->SetFVF(kVertexFvf);
    D3DVIEWPORT9 vp = {4, 4, 8, 8, 0.f, 1.f};
    device->SetViewport(&vp);
    // Width and height differ from each other, so a mix-up of the two can be noticed in the
    // viewport and in the pixels read at the end.
    params.BackBufferWidth = 32;
    params.BackBufferHeight = 48;
    ASSERT_EQ(device->Reset(&params), D3D_OK);
    // D3DRS_ZENABLE is the one default that depends on how the device is made: Direct3D starts it
    // at D3DZB_TRUE when there is an automatic depth buffer and at D3DZB_FALSE otherwise.
    struct Case {
        D3DRENDERSTATETYPE state;
        DWORD value;
    } cases[] = {{D3DRS_LIGHTING, TRUE},          {D3DRS_SRCBLEND, D3DBLEND_ONE},   {D3DRS_DESTBLEND, D3DBLEND_ZERO},
                 {D3DRS_ZENABLE, D3DZB_TRUE},     {D3DRS_ZWRITEENABLE, TRUE},       {D3DRS_CULLMODE, D3DCULL_CCW},
                 {D3DRS_ZFUNC, D3DCMP_LESSEQUAL}, {D3DRS_COLORWRITEENABLE, 0xF},    {D3DRS_STENCILMASK, 0xFFFFFFFF},
                 {D3DRS_TEXTUREFACTOR, 0xFFFFFFFF}, {D3DRS_LOCALVIEWER, TRUE},      {D3DRS_BLENDOP, D3DBLENDOP_ADD},
                 {D3DRS_DIFFUSEMATERIALSOURCE, D3DMCS_COLOR1}, {D3DRS_ALPHABLENDENABLE, FALSE}};
    for (const Case& c : cases) {
        DWORD value = 0;
        device->GetRenderState(c.state, &value);
        EXPECT_EQ(value, c.value) << "render state " << c.state;
    }
    DWORD value = 0;
    device->GetSamplerState(0, D3DSAMP_MAGFILTER, &value);
    EXPECT_EQ(value, DWORD(D3DTEXF_POINT));
    device->GetTextureStageState(0, D3DTSS_COLOROP, &value);
    // Stage defaults differ by stage: stage 0 starts with MODULATE, the later ones are disabled,
    // and each takes the texture coordinate set of its own number, hence 3 for stage 3.
    EXPECT_EQ(value, DWORD(D3DTOP_MODULATE));
    device->GetTextureStageState(1, D3DTSS_ALPHAOP, &value);
    EXPECT_EQ(value, DWORD(D3DTOP_DISABLE));
    device->GetTextureStageState(3, D3DTSS_TEXCOORDINDEX, &value);
    EXPECT_EQ(value, 3u);
    device->GetFVF(&value);
    EXPECT_EQ(value, 0u);
    // Starts out non-null, so the check fails if GetTexture leaves the pointer unwritten instead
    // of storing null.
    IDirect3DBaseTexture9* bound = t;
    device->GetTexture(0, &bound);
    EXPECT_EQ(bound, nullptr);
    device->GetViewport(&vp);
    EXPECT_EQ(vp.X, 0u);
    EXPECT_EQ(vp.Width, 32u);
    EXPECT_EQ(vp.Height, 48u);
    EXPECT_EQ(t->Release(), 0u);  // the reset let go of the bound texture
    // The new back buffer is drawn into at its new size.
    device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF123456, 1.f, 0);
    // The reset turned lighting on again. It has to be off for the quad to show its vertex colour.
    device->SetRenderState(D3DRS_LIGHTING, FALSE);
    quad(-1, -1, 0, 1, 0xFFFF0000);
    std::vector<DWORD> img = read();
    ASSERT_EQ(img.size(), 32u * 48u);
    // Row 40, column 2 lies in the red left half, which spans columns 0 to 15. Were the sides
    // swapped, the pixel count would still be 1536, but this index would fall on row 26, column
    // 34, outside the red.
    EXPECT_EQ(img[40 * 32 + 2], 0xFFFF0000u);
    EXPECT_EQ(img[40 * 32 + 30], 0xFF123456u);
}

TEST_F(DeviceTest, BadCallsAndEmptyDraws) {
    IDirect3DTexture9* t = nullptr;
    EXPECT_EQ(device->CreateTexture(0, 4, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &t, nullptr), D3DERR_INVALIDCALL);
    // Direct3D allows render targets in D3DPOOL_DEFAULT alone; a managed one is refused.
    EXPECT_EQ(device->CreateTexture(4, 4, 1, D3DUSAGE_RENDERTARGET, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &t, nullptr),
              D3DERR_INVALIDCALL);
    EXPECT_EQ(device->CreateTexture(4, 4, 1, 0, D3DFMT_D16, D3DPOOL_MANAGED, &t, nullptr), D3DERR_INVALIDCALL);
    EXPECT_EQ(device->SetRenderState(D3DRENDERSTATETYPE(300), 0), D3DERR_INVALIDCALL);
    EXPECT_EQ(device->SetTextureStageState(8, D3DTSS_COLOROP, 0), D3DERR_INVALIDCALL);
    float c[4] = {};
    // Registers 95 and 96 are asked for, and the second is past the 96 constants (0 to 95)
    // accepted here. The array holds a single register's four floats, so the range must be refused
    // before the data is read.
    EXPECT_EQ(device->SetVertexShaderConstantF(95, c, 2), D3DERR_INVALIDCALL);
    EXPECT_EQ(device->SetPixelShaderConstantF(8, c, 1), D3DERR_INVALIDCALL);
    // A count of 1 promises a rectangle, but the pointer is null.
    EXPECT_EQ(device->Clear(1, nullptr, D3DCLEAR_TARGET, 0, 1.f, 0), D3DERR_INVALIDCALL);
    // 60 + 10 = 70 runs past the right side of the 64-pixel target.
    D3DVIEWPORT9 outside = {60, 0, 10, 10, 0.f, 1.f};
    EXPECT_EQ(device->SetViewport(&outside), D3DERR_INVALIDCALL);
    // Both elements claim position with usage index 0, so a shader input could not tell which one
    // it should read.
    D3DVERTEXELEMENT9 twice[] = {{0, 0, D3DDECLTYPE_FLOAT3, 0, D3DDECLUSAGE_POSITION, 0},
                                 {0, 12, D3DDECLTYPE_FLOAT3, 0, D3DDECLUSAGE_POSITION, 0}, D3DDECL_END()};
    IDirect3DVertexDeclaration9* d = nullptr;
    EXPECT_EQ(device->CreateVertexDeclaration(twice, &d), D3DERR_INVALIDCALL);
    EXPECT_EQ(device->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1, nullptr, 24), D3DERR_INVALIDCALL);

    // Draws with nothing to draw, or nothing to draw with, do nothing.
    device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.f, 0);
    // This white triangle covers the upper-left half, including pixel (5, 5). If one of the draws
    // below reached the target, the black checks would fail.
    Vertex v[3] = {{-1, -1, .5f, 0xFFFFFFFF, 0, 0}, {-1, 1, .5f, 0xFFFFFFFF, 0, 0}, {1, 1, .5f, 0xFFFFFFFF, 0, 0}};
    device->SetRenderState(D3DRS_LIGHTING, FALSE);
    EXPECT_EQ(device->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1, v, sizeof(Vertex)), D3D_OK);  // no FVF, no declaration
    EXPECT_EQ(pixel(5, 5), 0xFF000000u);
    device->SetFVF(kVertexFvf);
    EXPECT_EQ(device->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 0, v, sizeof(Vertex)), D3D_OK);
    EXPECT_EQ(device->DrawPrimitive(D3DPT_TRIANGLELIST, 0, 1), D3D_OK);  // no stream bound
    EXPECT_EQ(device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 0, 3, 0, 1), D3D_OK);  // no indices
    EXPECT_EQ(pixel(5, 5), 0xFF000000u);
    // Scene calls in any order are accepted.
    EXPECT_EQ(device->EndScene(), D3D_OK);
    EXPECT_EQ(device->BeginScene(), D3D_OK);
    EXPECT_EQ(device->BeginScene(), D3D_OK);
    EXPECT_EQ(device->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
    EXPECT_EQ(device->EndScene(), D3D_OK);
}

// The profile is shared by the whole process and changed through a reference, so the test resets
// it on entry and again on its way out. Otherwise later tests would see a crippled adapter.
TEST(AdapterProfile, TestsReachEveryCapabilityAnswer) {
    d3d9::reset_adapter_profile();
    d3d9::AdapterProfile& p = d3d9::adapter_profile();
    // Single bits are removed and not whole fields, so that the checks can show both the missing
    // capability and a neighbour, such as MASKZ, that is still reported.
    p.caps.PrimitiveMiscCaps &= ~DWORD(D3DPMISCCAPS_BLENDOP);
    p.caps.ZCmpCaps &= ~DWORD(D3DPCMPCAPS_NOTEQUAL);
    p.caps.PixelShaderVersion = D3DPS_VERSION(1, 4);
    p.depth_formats[3] = false;  // no D24S8
    IDirect3D9* d3d = Direct3DCreate9(D3D_SDK_VERSION);
    ASSERT_NE(d3d, nullptr);
    D3DCAPS9 caps;
    ASSERT_EQ(d3d->GetDeviceCaps(0, D3DDEVTYPE_HAL, &caps), D3D_OK);
    EXPECT_FALSE(caps.PrimitiveMiscCaps & D3DPMISCCAPS_BLENDOP);
    EXPECT_TRUE(caps.PrimitiveMiscCaps & D3DPMISCCAPS_MASKZ);
    EXPECT_FALSE(caps.ZCmpCaps & D3DPCMPCAPS_NOTEQUAL);
    EXPECT_EQ(caps.PixelShaderVersion, D3DPS_VERSION(1, 4));
    EXPECT_EQ(d3d->CheckDeviceFormat(0, D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8, D3DUSAGE_DEPTHSTENCIL, D3DRTYPE_SURFACE, D3DFMT_D24S8),
              D3DERR_NOTAVAILABLE);
    EXPECT_EQ(d3d->CheckDeviceFormat(0, D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8, D3DUSAGE_DEPTHSTENCIL, D3DRTYPE_SURFACE, D3DFMT_D32),
              D3D_OK);
    EXPECT_EQ(d3d->CheckDeviceFormat(0, D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8, 0, D3DRTYPE_TEXTURE, D3DFMT_DXT5), D3D_OK);
    d3d->Release();
    // The second round makes the queries themselves fail. A new Direct3D object is created after
    // the change, so the answers do not depend on whether an object reads the profile at creation
    // or at each call.
    p.caps_readable = false;
    p.mode_readable = false;
    p.depth_match = false;
    d3d = Direct3DCreate9(D3D_SDK_VERSION);
    D3DDISPLAYMODE mode;
    EXPECT_EQ(d3d->GetDeviceCaps(0, D3DDEVTYPE_HAL, &caps), D3DERR_INVALIDCALL);
    EXPECT_EQ(d3d->GetAdapterDisplayMode(0, &mode), D3DERR_INVALIDCALL);
    EXPECT_EQ(d3d->CheckDepthStencilMatch(0, D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8, D3DFMT_X8R8G8B8, D3DFMT_D32),
              D3DERR_NOTAVAILABLE);
    d3d->Release();
    d3d9::reset_adapter_profile();
}

TEST_F(DeviceTest, TransformedVerticesCoverPixelsByDirect3DsCentres) {
    unlit();
    // Pixel centres sit at integer coordinates: a rectangle from 7.5 to 15.5 covers pixels 8 to 15.
    struct V {
        // The order must match the FVF below: a position with rhw, then the diffuse colour. Such
        // vertices are already in screen pixels and skip the transforms.
        float x, y, z, rhw;
        D3DCOLOR c;
    } v[4] = {{7.5f, 7.5f, .5f, 1.f, 0xFFFF0000}, {15.5f, 7.5f, .5f, 1.f, 0xFFFF0000},
              {7.5f, 15.5f, .5f, 1.f, 0xFFFF0000}, {15.5f, 15.5f, .5f, 1.f, 0xFFFF0000}};
    device->SetFVF(D3DFVF_XYZRHW | D3DFVF_DIFFUSE);
    ASSERT_EQ(device->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, v, sizeof(V)), D3D_OK);
    std::vector<DWORD> img = read();
    auto at = [&](int x, int y) { return img[y * kSize + x]; };
    // First, middle and last covered pixel. Centre 15 lies inside the edge at 15.5, while 7 and 16
    // in the next loop lie just outside 7.5 and 15.5.
    for (int i : {8, 11, 15}) {
        EXPECT_EQ(at(i, 8), 0xFFFF0000u) << i;
        EXPECT_EQ(at(8, i), 0xFFFF0000u) << i;
    }
    for (int i : {7, 16}) {
        // The test makes no clear of its own, so 0 is the value the back buffer holds before the
        // draw.
        EXPECT_EQ(at(i, 10), 0u) << i;
        EXPECT_EQ(at(10, i), 0u) << i;
    }
}

TEST_F(DeviceTest, CompressedAndManagedTexturesKeepTheirContents) {
    unlit();
    device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
    // One 4x4 block of solid red in each encoding (colour 0xF800 in R5G6B5, every index 0).
    const BYTE colour[8] = {0x00, 0xF8, 0x00, 0xF8, 0, 0, 0, 0};
    // DXT3 stores four bits of alpha per texel, so bytes of 0xFF make them all opaque. The DXT5
    // block below stores two end values of 255 instead, and index 0 picks the first of them.
    const BYTE alpha3[8] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
    const BYTE alpha5[8] = {0xFF, 0xFF, 0, 0, 0, 0, 0, 0};
    struct Case {
        D3DFORMAT format;
        const BYTE* alpha;
    } cases[] = {{D3DFMT_DXT1, nullptr}, {D3DFMT_DXT3, alpha3}, {D3DFMT_DXT5, alpha5}};
    for (const Case& c : cases) {
        IDirect3DTexture9* t = nullptr;
        // 8 x 4 texels make two blocks side by side, so a wrong block size or pitch would misplace
        // the second one.
        ASSERT_EQ(device->CreateTexture(8, 4, 1, 0, c.format, D3DPOOL_MANAGED, &t, nullptr), D3D_OK);
        D3DLOCKED_RECT r;
        ASSERT_EQ(t->LockRect(0, &r, nullptr, 0), D3D_OK);
        UINT block = c.alpha ? 16 : 8;
        // The pitch of a compressed texture is the size of a row of blocks, not of texels: 2 * 8 =
        // 16 bytes for DXT1 and 2 * 16 = 32 for the other two.
        EXPECT_EQ(r.Pitch, INT(2 * block));
        for (int b = 0; b < 2; ++b) {
            BYTE* p = static_cast<BYTE*>(r.pBits) + b * block;
            // In DXT3 and DXT5 the eight alpha bytes come before the colour bytes, so the pointer
            // moves on past them.
            if (c.alpha) std::memcpy(p, c.alpha, 8), p += 8;
            std::memcpy(p, colour, 8);
        }
        t->UnlockRect(0);
        ASSERT_EQ(t->LockRect(0, &r, nullptr, D3DLOCK_READONLY), D3D_OK);  // the texels written before
        // The second byte of the first block's colour part, which is the high byte of 0xF800:
        // offset 1 for DXT1, and offset 9 behind the alpha bytes for the others.
        EXPECT_EQ(static_cast<BYTE*>(r.pBits)[block - 7], 0xF8);
        t->UnlockRect(0);
        device->SetTexture(0, t);
        quad(-1, -1, 1, 1, 0xFFFFFFFF);
        EXPECT_EQ(pixel(20, 20), 0xFFFF0000u) << c.format;
        device->SetTexture(0, nullptr);
        t->Release();
    }
}

// Present shows the frame in the window: a full-screen window keeps the desktop's size and shows
// the frame as large as fits with its shape kept, black bars around; a window of the frame's own
// size shows it as it is. The frame's four quarters in four colours show it the right way up.
TEST(PresentedPicture, FillsTheFittedPlaceWithBarsAround) {
    WNDCLASSA wc{};
    wc.lpfnWndProc = DefWindowProcA;
    wc.lpszClassName = "presented picture test";
    RegisterClassA(&wc);
    struct Case {
        DWORD style;
        UINT width, height;  // the client area and the back buffer
        const char* what;
    } cases[] = {
        {WS_POPUP | WS_VISIBLE, 400, 100, "a wide strip in full screen"},
        {WS_POPUP | WS_VISIBLE, 100, 400, "a tall strip in full screen"},
        {WS_VISIBLE, 120, 90, "a window"},
    };
    // Index i gives the column as i % 2 and the row as i / 2; the rectangles and the checks below
    // rely on this order.
    const DWORD quarters[4] = {0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFFFFFFFF};  // TL, TR, BL, BR
    for (const Case& c : cases) {
        d3d9::reset_adapter_profile();
        // A window without WS_POPUP needs extra height for its frame: 90 + 26 = 116 rows outside
        // leave a client area of 90. The size checks after Present depend on this.
        const int outer_height = int(c.height) + ((c.style & WS_POPUP) ? 0 : 26);
        HWND window = CreateWindowExA(0, "presented picture test", "", c.style, 0, 0, int(c.width), outer_height,
                                      nullptr, nullptr, nullptr, nullptr);
        ASSERT_NE(window, nullptr) << c.what;
        IDirect3D9* d3d = Direct3DCreate9(D3D_SDK_VERSION);
        D3DPRESENT_PARAMETERS params{};
        params.BackBufferWidth = c.width;
        params.BackBufferHeight = c.height;
        params.BackBufferFormat = D3DFMT_X8R8G8B8;
        params.SwapEffect = D3DSWAPEFFECT_DISCARD;
        params.hDeviceWindow = window;
        params.Windowed = TRUE;
        IDirect3DDevice9* device = nullptr;
        ASSERT_EQ(d3d->CreateDevice(0, D3DDEVTYPE_HAL, window, D3DCREATE_HARDWARE_VERTEXPROCESSING, &params, &device),
                  D3D_OK);
        EXPECT_TRUE(d3d9::window_picture(device).pixels.empty()) << "nothing presented yet";
        const LONG w = LONG(c.width), h = LONG(c.height);
        const D3DRECT rects[4] = {
            {0, 0, w / 2, h / 2}, {w / 2, 0, w, h / 2}, {0, h / 2, w / 2, h}, {w / 2, h / 2, w, h}};
        // Clearing by rectangle paints the quarters without vertices or render states, so a wrong
        // picture points at Present and not at drawing.
        for (int i = 0; i < 4; ++i) device->Clear(1, &rects[i], D3DCLEAR_TARGET, quarters[i], 1.f, 0);
        device->Present(nullptr, nullptr, nullptr, nullptr);

        d3d9::Picture shown = d3d9::window_picture(device);
        ASSERT_GT(shown.width, 0u) << c.what;
        // Gives the place where the frame should be. On a 640 x 480 display, for example, the 400
        // x 100 strip would become 640 x 160 with 160 black rows above and below.
        const win32::PictureArea area = win32::fit_picture(int(c.width), int(c.height), int(shown.width),
                                                           int(shown.height));
        if (!(c.style & WS_POPUP)) {
            EXPECT_EQ(shown.width, c.width) << c.what;
            EXPECT_EQ(shown.height, c.height) << c.what;
        } else {
            // The full-screen window covers the display, of another shape than the strip.
            EXPECT_TRUE(area.width < int(shown.width) || area.height < int(shown.height)) << c.what;
        }
        // Each quarter's colour fills its part of the placement, up to its edges.
        for (int i = 0; i < 4; ++i) {
            // The multiplication comes before the division, so an odd width is halved once: for
            // 101, the right column starts 50 pixels in. x1 and y1 below are the last pixels
            // inside the quarter.
            const int x0 = area.x + (i % 2) * area.width / 2, y0 = area.y + (i / 2) * area.height / 2;
            const int x1 = x0 + area.width / 2 - 1, y1 = y0 + area.height / 2 - 1;
            // Looks one pixel in from two opposite corners and at the centre, which keeps clear of
            // the seams where scaling could mix neighbouring colours.
            for (auto [x, y] : {std::pair{x0 + 1, y0 + 1}, {x1 - 1, y1 - 1}, {(x0 + x1) / 2, (y0 + y1) / 2}})
                EXPECT_EQ(shown.at(UINT(x), UINT(y)), quarters[i])
                    << c.what << " quarter " << i << " at " << x << "," << y;
        }
        // Everything outside the placement is black.
        for (UINT y = 0; y < shown.height; y += 7)
            for (UINT x = 0; x < shown.width; x += 7) {
                const bool inside = int(x) >= area.x && int(x) < area.x + area.width && int(y) >= area.y &&
                                    int(y) < area.y + area.height;
                // ASSERT ends the test at the first wrong pixel; EXPECT could report a failure for
                // every sample of a bad bar.
                if (!inside) ASSERT_EQ(shown.at(x, y), 0xFF000000u) << c.what << " at " << x << "," << y;
            }
        // The frame itself keeps the back buffer's size.
        d3d9::Picture frame = d3d9::presented_frame(device);
        // Scaling belongs to the window's picture alone: the presented frame still has its first
        // pixel red and its last pixel white at the back buffer's own corners.
        EXPECT_EQ(frame.width, c.width);
        EXPECT_EQ(frame.at(0, 0), quarters[0]);
        EXPECT_EQ(frame.at(c.width - 1, c.height - 1), quarters[3]);
        EXPECT_EQ(d3d9::call_counts().gl_errors, 0u);
        // The device goes before the window it presents to, and each case starts again with a new
        // window and device.
        device->Release();
        d3d->Release();
        DestroyWindow(window);
    }
}
