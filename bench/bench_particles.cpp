// The ribbon trail's emission when a whole frame's worth of segments is due at once: a period of
// one microsecond with 10000 quads makes 1.6e8 segments due in a frame of 16 ms.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "compat/win32/windows.h"
#include "content/scene_writers.h"
#include "platform/main_window.h"
#include "render/device.h"
#include "scene/particle_system.h"
#include "tests/scene/scene_test_support.h"

namespace {

struct Ribbon {
    WindowInfo window;
    std::unique_ptr<SceneObject> owner;

    // Returns null if the window, the device, the record or the buffers fail. The template is a
    // local that ends with this call; the pointer returned is the copy attached to the part, so it
    // is valid only while owner lives.
    ParticleSystem* create(u32 capacity, f32 period) {
        WNDCLASSA wc{};
        wc.lpfnWndProc = DefWindowProcA;
        wc.lpszClassName = "bench_particles";
        RegisterClassA(&wc);
        window.hwnd = CreateWindowExA(0, "bench_particles", "", 0, 0, 0, 64, 64, nullptr, nullptr, nullptr, nullptr);
        if (!window.hwnd || !create_device(&window, 64, 64, true)) return nullptr;
        content::ParticleRecordRecipe recipe = content::minimal_particle_record(5);
        recipe.capacity = capacity;
        content::set_param_f32(recipe, 0, period);
        std::vector<u8> bytes = content::write_particle_record(recipe);
        BytesStream stream(bytes);
        ParticleSystem tmpl;
        if (!tmpl.read(stream)) return nullptr;
        owner = std::make_unique<SceneObject>();
        owner->alloc_parts(1);
        owner->parts[0].attach_particle_copy(&tmpl);
        ParticleSystem* system = owner->parts[0].particle_system;
        return system && system->recreate_buffers() ? system : nullptr;
    }
    // The object and its particle system go before the device with which their buffers were made.
    ~Ribbon() {
        owner.reset();
        shutdown_device();
    }
};

void BM_RibbonFrameOfTinyPeriod(benchmark::State& state) {
    Ribbon ribbon;
    ParticleSystem* system = ribbon.create(10000, 1.0e-6f);
    if (!system) {
        state.SkipWithError("no device");
        return;
    }
    f32 x = 0.0f;
    // One move before the timing, with elapsed not yet advanced, keeps the first call out of the
    // measurement.
    system->move_emitter({x, 0, 0}, {x + 0.01f, 0, 0});
    for (auto _ : state) {
        // Each 16 ms step makes 16,000 periods of one microsecond due, and with 10,000 quads that
        // gives the 1.6e8 segments. Advancing x by the length of the move starts each next move
        // where the last one ended.
        system->elapsed += 0.016f;
        system->move_emitter({x, 0, 0}, {x + 0.01f, 0, 0});
        x += 0.01f;
    }
    state.counters["frames"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

BENCHMARK(BM_RibbonFrameOfTinyPeriod)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
