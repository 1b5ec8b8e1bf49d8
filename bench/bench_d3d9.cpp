// Frames of 10,000 small textured, lit draws through the Direct3D 9 layer, with the state changes
// a scene makes between parts. Prints draws per second and GL calls per Direct3D call.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "compat/d3d9/d3d9.h"
#include "compat/d3d9/d3d9_testing.h"
#include "compat/win32/windows.h"

namespace {

// Shared by create(), which makes this many world matrices, and frame(), which indexes them with
// the same counter; the two must stay equal.
constexpr int kDrawsPerFrame = 10000;
// Kept outside the benchmark function because main prints them after the library has finished. The
// library may call the function several times with growing iteration counts, so the last call's
// figures remain.
double last_gl_per_d3d = 0, last_gl_per_draw = 0, last_draws_per_second = 0;

// The member order is the one that the vertex format flags demand: position, normal, then one pair
// of texture coordinates, eight floats or 32 bytes. The same size is passed as the stream's
// stride, so a new member needs a change in both places.
struct Vertex {
    float x, y, z, nx, ny, nz, u, v;
};

struct Scene {
    HWND window = nullptr;
    IDirect3D9* d3d = nullptr;
    IDirect3DDevice9* device = nullptr;
    IDirect3DVertexBuffer9* vb = nullptr;
    IDirect3DIndexBuffer9* ib = nullptr;
    std::vector<IDirect3DTexture9*> textures;
    std::vector<D3DMATRIX> worlds;

    // On failure this returns at once and leaves whatever was already made in the members; the
    // caller must still run destroy(), which tests the window, device and buffer pointers.
    bool create() {
        WNDCLASSA wc{};
        wc.lpfnWndProc = DefWindowProcA;
        wc.lpszClassName = "bench_d3d9";
        RegisterClassA(&wc);
        window = CreateWindowExA(0, "bench_d3d9", "", 0, 0, 0, 640, 480, nullptr, nullptr, nullptr, nullptr);
        d3d = window ? Direct3DCreate9(D3D_SDK_VERSION) : nullptr;
        if (!d3d) return false;
        D3DPRESENT_PARAMETERS pp{};
        pp.BackBufferFormat = D3DFMT_UNKNOWN;
        pp.BackBufferCount = 1;
        pp.SwapEffect = D3DSWAPEFFECT_DISCARD;
        pp.hDeviceWindow = window;
        pp.Windowed = TRUE;
        pp.EnableAutoDepthStencil = TRUE;
        pp.AutoDepthStencilFormat = D3DFMT_D24S8;
        // Present does not wait for the display's refresh, which would otherwise cap the frame
        // rate and hide the cost of the draws.
        pp.PresentationInterval = D3DPRESENT_INTERVAL_IMMEDIATE;
        if (d3d->CreateDevice(0, D3DDEVTYPE_HAL, window, D3DCREATE_HARDWARE_VERTEXPROCESSING, &pp, &device) != D3D_OK)
            return false;
        // A small cube: 24 vertices, 12 triangles.
        const float n[6][3] = {{0, 0, -1}, {0, 0, 1}, {-1, 0, 0}, {1, 0, 0}, {0, -1, 0}, {0, 1, 0}};
        std::vector<Vertex> vertices;
        std::vector<WORD> indices;
        for (int f = 0; f < 6; ++f) {
            // The face's two in-plane axes are the normal with its components rotated by one and
            // by two places. For the normal (0, 0, -1) they are (0, -1, 0) and (-1, 0, 0), so
            // corner k = 0, with both signs negative, lands at (1, 1, -1).
            float ax[3] = {n[f][1], n[f][2], n[f][0]}, ay[3] = {n[f][2], n[f][0], n[f][1]};
            for (int k = 0; k < 4; ++k) {
                float sx = (k & 1) ? 1.f : -1.f, sy = (k & 2) ? 1.f : -1.f;
                vertices.push_back({n[f][0] + sx * ax[0] + sy * ay[0], n[f][1] + sx * ax[1] + sy * ay[1],
                                    n[f][2] + sx * ax[2] + sy * ay[2], n[f][0], n[f][1], n[f][2], (k & 1) * 1.f,
                                    (k >> 1) * 1.f});
            }
            // Faces share no vertices, because each corner needs its own face's normal. Face 2
            // starts at vertex 8 and adds the indices 8, 9, 10 and 10, 9, 11: two triangles along
            // a common edge.
            WORD b = WORD(f * 4);
            for (WORD i : {WORD(0), WORD(1), WORD(2), WORD(2), WORD(1), WORD(3)}) indices.push_back(WORD(b + i));
        }
        device->CreateVertexBuffer(UINT(vertices.size() * sizeof(Vertex)), D3DUSAGE_WRITEONLY,
                                   D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_TEX1, D3DPOOL_DEFAULT, &vb, nullptr);
        device->CreateIndexBuffer(UINT(indices.size() * 2), D3DUSAGE_WRITEONLY, D3DFMT_INDEX16, D3DPOOL_DEFAULT, &ib,
                                  nullptr);
        void* p = nullptr;
        // A size of 0 locks the whole buffer. It holds 24 vertices of 32 bytes, 768 bytes in all,
        // and the index buffer locked next holds 36 indices in 72 bytes.
        vb->Lock(0, 0, &p, 0);
        std::memcpy(p, vertices.data(), vertices.size() * sizeof(Vertex));
        vb->Unlock();
        ib->Lock(0, 0, &p, 0);
        std::memcpy(p, indices.data(), indices.size() * 2);
        ib->Unlock();
        for (int t = 0; t < 16; ++t) {
            IDirect3DTexture9* texture = nullptr;
            device->CreateTexture(64, 64, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture, nullptr);
            D3DLOCKED_RECT r;
            texture->LockRect(0, &r, nullptr, 0);
            // The pitch is in bytes and may exceed the width, so it is divided by 4 to step in
            // pixels. Red is constant within a texture and tells the sixteen apart, at most 15 *
            // 16 = 240; green and blue ramp up to 63 * 4 = 252, so no channel spills into the
            // next.
            for (int y = 0; y < 64; ++y)
                for (int x = 0; x < 64; ++x)
                    static_cast<DWORD*>(r.pBits)[y * r.Pitch / 4 + x] = 0xFF000000 | DWORD(t * 16) << 16 | DWORD(x * 4) << 8 | DWORD(y * 4);
            texture->UnlockRect(0);
            textures.push_back(texture);
        }
        // Objects spread over the screen, each a few pixels across.
        for (int i = 0; i < kDrawsPerFrame; ++i) {
            D3DMATRIX m{};
            // The angle advances by 0.37 radians per object, so neighbours are lit differently.
            float a = float(i) * 0.37f, s = 0.01f;
            m._11 = s * std::cos(a), m._13 = -s * std::sin(a), m._22 = s, m._31 = s * std::sin(a), m._33 = s * std::cos(a);
            // The translation sits in the fourth row, as Direct3D multiplies row vectors. No view
            // or projection is set, so the default identities apply and these are clip
            // coordinates: object 250 is at x = 50 / 50 - 1 = 0 and y = 2 / 50 - 1 = -0.96.
            m._41 = float(i % 100) / 50.f - 1.f, m._42 = float(i / 100) / 50.f - 1.f, m._43 = 0.5f, m._44 = 1.f;
            worlds.push_back(m);
        }
        D3DLIGHT9 sun{};
        sun.Type = D3DLIGHT_DIRECTIONAL;
        sun.Diffuse = {1.f, 0.9f, 0.8f, 1.f};
        sun.Direction = {0.3f, -0.8f, 0.5f};
        device->SetLight(0, &sun);
        device->LightEnable(0, TRUE);
        D3DLIGHT9 lamp{};
        lamp.Type = D3DLIGHT_POINT;
        lamp.Diffuse = {0.5f, 0.5f, 1.f, 1.f};
        lamp.Position = {0.f, 0.f, 0.2f};
        lamp.Range = 2.f;
        // Only the constant term is set, so the lamp does not fade with distance inside its range.
        lamp.Attenuation0 = 1.f;
        device->SetLight(1, &lamp);
        device->LightEnable(1, TRUE);
        device->SetRenderState(D3DRS_AMBIENT, 0xFF202020);
        device->SetSamplerState(0, D3DSAMP_MAGFILTER, D3DTEXF_LINEAR);
        device->SetSamplerState(0, D3DSAMP_MINFILTER, D3DTEXF_LINEAR);
        return true;
    }

    void frame() {
        device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL, 0xFF102030, 1.f, 0);
        device->BeginScene();
        device->SetFVF(D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_TEX1);
        D3DMATERIAL9 materials[2] = {};
        materials[0].Diffuse = {1.f, 1.f, 1.f, 1.f}, materials[0].Ambient = {1.f, 1.f, 1.f, 1.f};
        materials[1].Diffuse = {0.8f, 0.5f, 0.3f, 0.5f}, materials[1].Ambient = {0.5f, 0.5f, 0.5f, 1.f};
        for (int i = 0; i < kDrawsPerFrame; ++i) {
            // What a part renderer sends per part: stream and indices (mostly the same), a world,
            // the part's texture, its material every few parts and its blend and depth states.
            device->SetStreamSource(0, vb, 0, sizeof(Vertex));
            device->SetIndices(ib);
            device->SetTransform(D3DTS_WORLD, &worlds[i]);
            // The texture changes 1250 times a frame and wraps after the sixteenth: draws 0 to 7
            // use texture 0, and so do draws 128 to 135.
            if (i % 8 == 0) device->SetTexture(0, textures[(i / 8) % textures.size()]);
            if (i % 50 == 0) device->SetMaterial(&materials[(i / 50) & 1]);
            // Integer division makes alternating runs of 500: draws 0 to 499 are opaque, 500 to
            // 999 blended, and so on for twenty runs. The states below are sent for every draw
            // even when unchanged, which puts redundant calls into the measured load.
            bool blended = (i / 500) & 1;
            device->SetRenderState(D3DRS_ALPHABLENDENABLE, blended);
            device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
            device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
            // Blended draws still test depth but do not write it, so they do not hide what is
            // drawn behind them later.
            device->SetRenderState(D3DRS_ZWRITEENABLE, !blended);
            device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
            device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 0, 24, 0, 12);
        }
        device->EndScene();
        device->Present(nullptr, nullptr, nullptr, nullptr);
    }

    // The bindings are cleared first so that the device keeps no reference to the buffers or the
    // bound texture. Resources then go before the device, the device before the Direct3D object,
    // and the window last.
    void destroy() {
        if (device) {
            device->SetTexture(0, nullptr);
            device->SetStreamSource(0, nullptr, 0, 0);
            device->SetIndices(nullptr);
        }
        for (auto* t : textures) t->Release();
        if (vb) vb->Release();
        if (ib) ib->Release();
        if (device) device->Release();
        if (d3d) d3d->Release();
        if (window) DestroyWindow(window);
    }
};

void BM_LitTexturedDraws(benchmark::State& state) {
    Scene scene;
    if (!scene.create()) {
        state.SkipWithError("no Direct3D device");
        scene.destroy();
        return;
    }
    scene.frame();  // programs are generated on the first frame
    // Reset after the warm-up frame, so that its one-time calls do not enter the averages below.
    d3d9::reset_call_counts();
    auto start = std::chrono::steady_clock::now();
    for (auto _ : state) scene.frame();
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (seconds > 0) last_draws_per_second = double(state.iterations()) * kDrawsPerFrame / seconds;
    // Read before destroy(), whose own Direct3D calls would otherwise be counted as part of the
    // frames.
    d3d9::CallCounts counts = d3d9::call_counts();
    state.counters["draws_per_second"] =
        benchmark::Counter(double(state.iterations()) * kDrawsPerFrame, benchmark::Counter::kIsRate);
    double per_call = counts.d3d_calls ? double(counts.gl_calls) / double(counts.d3d_calls) : 0.0;
    double per_draw = double(counts.gl_calls) / (double(state.iterations()) * kDrawsPerFrame);
    state.counters["gl_calls_per_d3d_call"] = per_call;
    state.counters["gl_calls_per_draw"] = per_draw;
    last_gl_per_d3d = per_call, last_gl_per_draw = per_draw;
    scene.destroy();
}
// Real time is used so that the rate covers work done on other threads, which the main thread's
// CPU time would miss.
BENCHMARK(BM_LitTexturedDraws)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3.0);

}  // namespace

// The last argument of setenv is 0, so a video driver already named in the environment is kept.
// The printed figures stay zero if the benchmark was filtered out or found no device.
int main(int argc, char** argv) {
    // Headless by default: Mesa's software rasteriser through SDL's offscreen driver.
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::printf("draws per second: %.0f\nGL calls per Direct3D call: %.3f (%.2f GL calls per draw)\n",
                last_draws_per_second, last_gl_per_d3d, last_gl_per_draw);
    return 0;
}
