// Frames of a scene of 300 objects of 4 parts each with mixed materials (flat, lit textured,
// bump-mapped, reflective, textured with reflection, second layer) at 800 x 600, drawn through
// the object passes at each quality level. Prints frames per second and Direct3D calls per frame.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "compat/d3d9/d3d9_testing.h"
#include "compat/win32/windows.h"
#include "platform/main_window.h"
#include "render/device.h"
#include "render/lights.h"
#include "render/object_passes.h"
#include "render/part_renderer.h"
#include "render/state_cache.h"
#include "tests/scene/drawn_parts/part_scene.h"

namespace {

// With four parts each, a frame draws from 1200 parts, shared between the opaque and the blended
// pass.
constexpr u32 kObjects = 300;
constexpr u32 kPartsPerObject = 4;

// Indexed directly by the quality level, 1 to 4, hence five entries; an entry stays zero if its
// run was skipped.
double calls_per_frame[5] = {};

struct BenchScene {
    WindowInfo window;
    std::unique_ptr<PartScene> scene;
    std::vector<std::unique_ptr<SceneObject>> objects;

    // On failure the caller leaves bench_scene null, and the destructor still clears whatever was
    // built.
    bool create() {
        WNDCLASSA wc{};
        wc.lpfnWndProc = DefWindowProcA;
        wc.lpszClassName = "bench_parts";
        RegisterClassA(&wc);
        window.hwnd = CreateWindowExA(0, "bench_parts", "", 0, 0, 0, 800, 600, nullptr, nullptr, nullptr, nullptr);
        set_quality_level(4);
        if (!window.hwnd || !create_device(&window, 800, 600, true)) return false;
        scene = std::make_unique<PartScene>();
        scene->texture("base", 0xFFC08040);
        scene->texture("normal", 0xFF8080FF);
        scene->texture("ceu", 0xFF3060E0);
        scene->texture("camada", 0x80FFFFFF);
        scene->texture("ondas_dudv", 0xFF808080);

        // Each value is a number from 1 to 6 shifted above three low flag bits: the third is 3 * 8
        // + 7 = 31. The position in the array is also the number in the material's name.
        const u32 flags[6] = {1 << 3, (3 << 3) | 1, (3 << 3) | 1 | 2 | 4, (4 << 3) | 1 | 4, (5 << 3) | 1 | 2,
                              (6 << 3) | 1 | 4};
        for (u32 m = 0; m < 6; ++m) {
            content::MaterialRecipe recipe;
            recipe.render_flags = flags[m];
            recipe.stages[0] = content::textured_stage({"normal"});
            recipe.stages[1] = content::textured_stage({"base"});
            // The six materials share their textures except here, where the last one takes the
            // layer instead of the sky.
            recipe.stages[2] = content::textured_stage({m == 5 ? "camada" : "ceu"});
            recipe.stages[3] = content::textured_stage({"ondas_dudv"});
            for (auto& stage : recipe.stages) stage.colour = 0xFFFFFFFF;
            if (!scene->material(("material" + std::to_string(m)).c_str(), recipe)) return false;
        }
        // Four templates, each of four parts with a different mix of the six materials.
        SceneObject* templates[4];
        for (u32 t = 0; t < 4; ++t) {
            content::ObjectRecipe recipe;
            recipe.mesh_a = content::make_box_mesh(1, 0.3f);
            for (u32 p = 0; p < kPartsPerObject; ++p) {
                content::PartRecipe part = content::whole_mesh_part("parte" + std::to_string(p), recipe.mesh_a);
                // Steps of two, wrapped at six: template 0 gets materials 0, 2, 4, 0 and template
                // 1 gets 1, 3, 5, 1. The name must match one registered in the loop above.
                part.material = "material" + std::to_string((t + p * 2) % 6);
                // Subtracting 1.5 centres the four parts on the object's origin, at -0.525,
                // -0.175, 0.175 and 0.525.
                part.position[0] = 0.35f * (static_cast<f32>(p) - 1.5f);
                part.scale[0] = part.scale[1] = part.scale[2] = 0.5f;
                recipe.parts.push_back(part);
            }
            templates[t] = scene->object(("modelo" + std::to_string(t)).c_str(), recipe);
            if (!templates[t]) return false;
        }
        // Twenty objects to a row, fifteen rows. Object 47 copies template 3 and stands in column
        // 7 of row 2, at x = -2.5 and z = 2.4.
        for (u32 i = 0; i < kObjects; ++i) {
            auto object = std::make_unique<SceneObject>();
            if (!object->copy_from_template(*templates[i % 4])) return false;
            object->transform.position[0] = -9.5f + static_cast<f32>(i % 20);
            object->transform.position[2] = static_cast<f32>(i / 20) * 1.2f;
            object->transform.rotation[1] = 0.1f * static_cast<f32>(i);
            objects.push_back(std::move(object));
        }
        reset_lights();
        set_light_params(0, 0.3f, -0.7f, 0.6f, 1, 1, 1, 1);
        set_light_params(1, -4, 3, 4, 0.6f, 0.5f, 0.4f, 1);
        set_light_params(2, 4, 3, 10, 0.3f, 0.4f, 0.6f, 1);
        D3DXVECTOR3 eye(0, 9, -9), at(0, 0, 8), up(0, 1, 0);
        D3DXMATRIX view, projection;
        D3DXMatrixLookAtLH(&view, &eye, &at, &up);
        D3DXMatrixPerspectiveFovLH(&projection, 0.9f, 800.0f / 600.0f, 0.5f, 100.0f);
        set_view_matrix(&view);
        set_projection_matrix(&projection);
        // The same eye as in the view matrix; if one is moved the other must follow, since the two
        // are passed separately.
        set_eye_vector(eye.x, eye.y, eye.z, 1);
        return true;
    }

    void frame() {
        begin_frame(true);
        // All objects draw their opaque parts before any draws a blended one, so that blended
        // parts mix with a finished background. The time step is fixed, so the work does not
        // depend on the machine's speed.
        for (auto& object : objects) draw_object_opaque_parts(object.get(), 1.0f / 60);
        for (auto& object : objects) draw_object_blended_parts(object.get(), 1.0f / 60);
        end_frame();
    }

    // The copies give up their parts while the scene that holds their templates and materials
    // still exists; the device goes last, after everything that was made with it.
    ~BenchScene() {
        for (auto& object : objects) object->free_parts();
        objects.clear();
        scene.reset();
        shutdown_device();
    }
};

// One scene serves the runs at all four levels. It belongs to main, and null here makes each run
// report an error instead of drawing.
BenchScene* bench_scene = nullptr;

void BM_PartsFrame(benchmark::State& state) {
    const u32 quality = static_cast<u32>(state.range(0));
    if (!bench_scene) {
        state.SkipWithError("no device");
        return;
    }
    set_quality_level(quality);
    bench_scene->frame();  // shaders of this quality are made outside the timing
    d3d9::reset_call_counts();
    for (auto _ : state) bench_scene->frame();
    const double frames = static_cast<double>(state.iterations());
    // The untimed first frame was left out by the reset above, so dividing by the iterations gives
    // the average of the timed frames alone.
    const double calls = static_cast<double>(d3d9::call_counts().d3d_calls) / frames;
    state.counters["fps"] = benchmark::Counter(frames, benchmark::Counter::kIsRate);
    state.counters["d3d_calls_per_frame"] = calls;
    calls_per_frame[quality] = calls;
}

BENCHMARK(BM_PartsFrame)->DenseRange(1, 4)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    // Declared in main so that the device outlives every benchmark run and is released only when
    // main returns.
    BenchScene scene;
    if (scene.create()) bench_scene = &scene;
    else std::fprintf(stderr, "bench_parts: the device or the scene could not be made\n");
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    for (u32 q = 1; q <= 4; ++q)
        std::printf("quality %u: %.0f Direct3D calls per frame\n", q, calls_per_frame[q]);
    bench_scene = nullptr;
    return 0;
}
