// Frames of the sea alone at 800 x 600, at each quality level: one update of a sixtieth of a
// second (one ripple step at qualities 3 and 4) and the sea's draw. The sea steps 60 times a
// second down to 30 frames a second and at most 2 steps a frame: where a step costs more than a
// sixtieth of a second, every frame runs both and the sea falls behind real time.
// Prints the frame time of each quality and the share of a second that 60 steps take there.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <vector>

#include "compat/d3dx9/d3dx9.h"
#include "compat/win32/windows.h"
#include "content/image_writers.h"
#include "platform/main_window.h"
#include "render/device.h"
#include "render/lights.h"
#include "render/reflection.h"
#include "render/state_cache.h"
#include "render/texture_slots.h"
#include "render/water_surface.h"

WaterSurface water_surface;
RenderTarget reflection_target;

namespace {

double frame_ms[5] = {}, update_ms[5] = {};

TextureId load(u32 size, u32 alpha, u32 seed) {
    content::Image image;
    image.width = image.height = size;
    for (u32 y = 0; y < size; ++y)
        for (u32 x = 0; x < size; ++x)
            image.pixels.push_back(alpha << 24 | ((x * 7 + seed) & 0x7F) << 16 | ((y * 5 + seed) & 0x7F) << 8 | 0xC0);
    const std::vector<u8> file = content::write_tga(image);
    ImageInfo info{};
    TextureId id = 0;
    load_texture_from_memory(file.data(), static_cast<u32>(file.size()), false, false, 0, &info, &id);
    return id;
}

struct Sea {
    WindowInfo window;
    TextureId floor = 0, sky = 0;
    TextureId frames[WATER_FRAME_COUNT] = {};

    bool create() {
        WNDCLASSA wc{};
        wc.lpfnWndProc = DefWindowProcA;
        wc.lpszClassName = "bench_water";
        RegisterClassA(&wc);
        window.hwnd = CreateWindowExA(0, "bench_water", "", 0, 0, 0, 800, 600, nullptr, nullptr, nullptr, nullptr);
        set_quality_level(4);
        if (!window.hwnd || !create_device(&window, 800, 600, true)) return false;
        floor = load(128, 0xFF, 3);
        sky = load(64, 0xFF, 9);
        for (u32 i = 0; i < WATER_FRAME_COUNT; ++i) frames[i] = load(64, 0x10, i);
        reset_lights();
        set_light_params(0, 0.3f, -0.7f, 0.6f, 1, 1, 1, 1);
        D3DXVECTOR3 eye(0, 6, 1.7f), at(0, 0, 1.8f), up(0, 0, 1);
        D3DXMATRIX view, projection;
        D3DXMatrixLookAtLH(&view, &eye, &at, &up);
        D3DXMatrixPerspectiveFovLH(&projection, 0.3768f, 1.33333f, 0.09f, 10.0f);
        set_view_matrix(&view);
        set_projection_matrix(&projection);
        set_eye_vector(0, -1, 0, 0);
        set_world_z_offset(1.7f);
        return true;
    }

    void frame(bool draw) {
        begin_frame(true);
        water_surface.update(0.016666669f);
        if (draw) water_surface.draw();
        end_frame();
    }

    ~Sea() {
        water_surface.release();
        shutdown_device();
    }
};

Sea* sea = nullptr;

// frame: the update and the draw; otherwise the update alone (one step at qualities 3 and 4).
void run_frames(benchmark::State& state, bool draw, double* mean_ms) {
    const u32 quality = static_cast<u32>(state.range(0));
    set_quality_level(quality);
    if (!sea || !water_surface.create(true, sea->floor, sea->sky, sea->frames)) {
        state.SkipWithError("no device or no sea");
        return;
    }
    sea->frame(draw);  // the shaders of this quality are made outside the timing
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) sea->frame(draw);
    const std::chrono::duration<double, std::milli> spent = std::chrono::steady_clock::now() - start;
    mean_ms[quality] = spent.count() / static_cast<double>(state.iterations());
    state.counters["fps"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    water_surface.release();
}

void BM_SeaFrame(benchmark::State& state) { run_frames(state, true, frame_ms); }
void BM_SeaUpdate(benchmark::State& state) { run_frames(state, false, update_ms); }

BENCHMARK(BM_SeaFrame)->DenseRange(1, 4)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
BENCHMARK(BM_SeaUpdate)->DenseRange(3, 4)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    Sea scene;
    if (scene.create()) sea = &scene;
    else std::fprintf(stderr, "bench_water: the device could not be made\n");
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    for (u32 q = 1; q <= 4; ++q) {
        std::printf("quality %u: %.2f ms a frame", q, frame_ms[q]);
        if (q >= 3) std::printf("; a step and a present %.2f ms, so 60 steps take %.0f%% of a second", update_ms[q],
                                update_ms[q] * 6.0);
        std::printf("\n");
    }
    sea = nullptr;
    return 0;
}
