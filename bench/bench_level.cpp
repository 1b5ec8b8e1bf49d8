// The demo level played for minutes of game time in one process by the scripted pilot, game
// after game as a player restarts it, on a fixed step: each minute of game time it prints the
// frame time (median and 95th percentile, wall and the process's CPU time of all threads), the
// renderer's calls per frame and the Direct3D resources alive, and what lives in the game
// (pooled objects, particle systems and particles, dynamic lights, sound voices held and
// playing) and the resident memory. A frame time that grows with play shows as a rising line,
// and the counts say what accumulates.
//
//   SDL_VIDEODRIVER=offscreen ALSOFT_DRIVERS=null build/bench/bench_level [minutes [width [fps [idle]]]]
//
// Defaults: 7 minutes at 800x600, 30 frames a second of game time (a frame step of 1/30 s).
// The wall times follow the machine's load; the CPU times and the counts do not. The sound
// plays on the machine's device (OpenAL Soft's silent "null" one with ALSOFT_DRIVERS=null),
// in real time: sounds end as they would in the game. With "idle" the pilot neither steers nor
// fires: the ship stands where it took off.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "compat/d3d9/d3d9_testing.h"
#include "demo/demo_data.h"
#include "demo/scripted_pilot.h"
#include "game/game_screen.h"
#include "game/scene_hooks.h"
#include "game/screen_common.h"
#include "render/device.h"
#include "scene/level.h"

namespace {

f32 frame_step = 1.0f / 30.0f;
f32 fixed_step() { return frame_step; }

double resident_megabytes() {
    std::ifstream statm("/proc/self/statm");
    double pages = 0, resident = 0;
    statm >> pages >> resident;
    return resident * 4096.0 / 1048576.0;
}

double percentile(std::vector<double> values, double p) {
    if (values.empty()) return 0.0;
    std::sort(values.begin(), values.end());
    return values[std::min(values.size() - 1, static_cast<size_t>(p * static_cast<double>(values.size())))];
}

struct Minute {
    std::vector<double> wall_ms, cpu_ms;
    unsigned long long gl_calls = 0;
    unsigned frames = 0;
};

void print_minute(int minute, int game, const Minute& m) {
    const demo::LiveCounts n = demo::count_live();
    u32 pooled = 0;
    for (u32 c : n.pooled) pooled += c;
    std::printf("%6d %4d %7.2f %7.2f %7.2f %7.2f %7llu %7llu %6u %4u %5u %6u %5u %6u/%-3u %7.1f\n", minute, game,
                percentile(m.wall_ms, 0.5), percentile(m.wall_ms, 0.95), percentile(m.cpu_ms, 0.5),
                percentile(m.cpu_ms, 0.95), m.frames ? m.gl_calls / m.frames : 0ULL, d3d9::live_resource_count(),
                pooled, n.pooled[6], n.particle_systems, n.particles, n.lights, n.voices_playing, n.voices,
                resident_megabytes());
    std::fflush(stdout);
}

double process_cpu_ms() { return 1000.0 * static_cast<double>(std::clock()) / CLOCKS_PER_SEC; }

}  // namespace

int main(int argc, char** argv) {
    const int minutes = argc > 1 ? std::max(1, std::atoi(argv[1])) : 7;
    const int width = argc > 2 ? std::max(160, std::atoi(argv[2])) : 800;
    if (argc > 3) frame_step = 1.0f / static_cast<f32>(std::max(10, std::atoi(argv[3])));
    const bool idle = argc > 4 && std::string(argv[4]) == "idle";
    const int height = width * 3 / 4;

    const std::filesystem::path folder = std::filesystem::absolute("bench_level_game");
    std::filesystem::remove_all(folder);
    std::ostringstream out, errors;
    if (!demo::write_demo_data(folder.string(), out, errors)) {
        std::fprintf(stderr, "bench_level: %s", errors.str().c_str());
        return 1;
    }
    std::filesystem::current_path(folder);

    if (!demo::open_play_window(width, height)) {
        std::fprintf(stderr, "bench_level: no window or device (run with SDL_VIDEODRIVER=offscreen)\n");
        return 1;
    }
    screen_frame_delta = fixed_step;
    hand_game_hooks_to_scene();

    std::printf("demo level, %dx%d, a frame step of %.4f s, %d minutes of game time\n", width, height, frame_step, minutes);
    std::printf("minute game wall50 wall95  cpu50  cpu95 glcalls d3dres pooled fx  psys  parts lights voices  rss MB\n");
    const int frames_per_minute = static_cast<int>(60.0f / frame_step + 0.5f);
    Minute current;
    int minute = 0, game = 0;
    while (minute < minutes) {
        if (!load_game_screen()) {
            std::fprintf(stderr, "bench_level: the game screen did not load: %s\n", screen_load_failure());
            return 1;
        }
        ++game;
        if (skip_takeoff_intro) start_later_game();
        const demo::ScriptedControls controls;
        demo::ScriptedPilot pilot;
        pilot.steer = pilot.fire = !idle;
        f32 played = 0.0f;
        while (!leave_game_loop && minute < minutes) {
            played += frame_step;
            pilot.step(frame_step);
            const unsigned long long gl_before = d3d9::call_counts().gl_calls;
            const double cpu_before = process_cpu_ms();
            const auto wall_before = std::chrono::steady_clock::now();
            step_game_frame();
            current.wall_ms.push_back(
                std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - wall_before).count());
            current.cpu_ms.push_back(process_cpu_ms() - cpu_before);
            current.gl_calls += d3d9::call_counts().gl_calls - gl_before;
            if (++current.frames == static_cast<unsigned>(frames_per_minute)) {
                print_minute(++minute, game, current);
                current = Minute{};
            }
        }
        if (leave_game_loop)
            std::printf("  game %d ended after %.0f s by %s, score %.0f\n", game, played,
                        hull_strength > 0.0f ? "the level's end" : "the ship's death", player_scores[0]);
        unload_game_screen();
        skip_takeoff_intro = 1;
    }
    shutdown_device();
    return 0;
}
