// The soak bench: the demo level played by scripted input for ten minutes of real time at 800x600,
// quality 4, in the real program (the play-through harness, on the real clock). Each minute of
// play it prints the frame time (median and 95th percentile), the resident memory and the open
// handles; first it prints the time from the program's start to the main menu's first frame and
// from START to the level's first frame. A game that ends (the level's end or the ship's death)
// goes through the scores back to the cockpit and START again; the time between games is not play.
//
//   SDL_VIDEODRIVER=offscreen ALSOFT_DRIVERS=null build/bench/bench_soak [--minutes N]
//
// The sound plays on the machine's device in real time (OpenAL Soft's silent one with
// ALSOFT_DRIVERS=null), so that sounds end as they do in the game.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "compat/dinput/dinput.h"
#include "compat/dinput/input_testing.h"
#include "game/cockpit_screen.h"
#include "game/game_screen.h"
#include "game/game_state.h"
#include "game/main_menu.h"
#include "game/pilot_panel.h"
#include "platform/entry_point.h"
#include "tests/app/game_screens.h"
#include "tests/app/play_harness.h"

namespace {

using Clock = std::chrono::steady_clock;

double seconds_between(Clock::time_point a, Clock::time_point b) { return std::chrono::duration<double>(b - a).count(); }

// Resident memory in MiB, from the process's status.
double resident_mib() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmRSS:", 0) == 0) return std::strtod(line.c_str() + 6, nullptr) / 1024.0;
    return 0.0;
}

int open_handles() {
    int n = 0;
    std::error_code error;
    for (auto it = std::filesystem::directory_iterator("/proc/self/fd", error);
         !error && it != std::filesystem::directory_iterator(); it.increment(error))
        ++n;
    return n;
}

double percentile(std::vector<double> values, double p) {
    if (values.empty()) return 0.0;
    const size_t k = std::min(values.size() - 1, static_cast<size_t>(p * static_cast<double>(values.size())));
    std::nth_element(values.begin(), values.begin() + static_cast<std::ptrdiff_t>(k), values.end());
    return values[k];
}

struct Soak {
    double minutes = 10.0;
    Clock::time_point program_start, start_pressed, last_frame;
    bool main_menu_seen = false, level_seen = false, waiting_for_level = false;
    double to_main_menu = -1, to_level = -1;
    double played = 0;     // seconds of gameplay so far
    double minute_start = 0;
    std::vector<double> frame_ms;  // the frames of the minute being measured
    int minute = 0, games = 0;
    // Between games: the frame the program reached the scores, and where the way back stands.
    int back_step = 0, back_frame = 0;
    BYTE held_move = 0;
    bool firing = false;
    bool ended = false;
};

Soak soak;

void hold(BYTE key, bool down) {
    if (down) input_testing::dik_down(key);
    else input_testing::dik_up(key);
}

// A pilot that keeps moving side to side with the frontal gun held, and fires the others in turn.
void fly(double t, double dt) {
    const BYTE move = static_cast<int>(t / 1.5) % 2 ? DIK_LEFT : DIK_RIGHT;
    if (move != soak.held_move) {
        if (soak.held_move) hold(soak.held_move, false);
        hold(move, true);
        soak.held_move = move;
    }
    auto phase = [&](double period, double length) { return std::fmod(t, period) < length; };
    auto edge = [&](double period, double length, BYTE key) {
        const bool now = phase(period, length), before = std::fmod(t - dt, period) < length;
        if (now != before) hold(key, now);
    };
    if (!soak.firing) hold(DIK_LCONTROL, true), soak.firing = true;
    edge(6.0, 1.0, DIK_LSHIFT);
    edge(4.0, 0.2, DIK_Z);
    edge(12.0, 0.2, DIK_X);
}

void let_go() {
    for (BYTE key : {DIK_LCONTROL, DIK_LSHIFT, DIK_Z, DIK_X, DIK_LEFT, DIK_RIGHT}) input_testing::dik_up(key);
    soak.held_move = 0;
    soak.firing = false;
}

void print_minute() {
    std::printf("%6d  %6zu  %9.2f  %6.2f  %11.1f  %12d\n", ++soak.minute, soak.frame_ms.size(),
                percentile(soak.frame_ms, 0.5), percentile(soak.frame_ms, 0.95), resident_mib(), open_handles());
    std::fflush(stdout);
    soak.frame_ms.clear();
}

// After a game: Esc on the scores leads to the cockpit, where the top panel's START begins the next.
void go_back_to_the_level() {
    const int since = play::frame() - soak.back_frame;
    switch (soak.back_step) {
    case 0:
        if (play::scores_running() && since > 20) input_testing::press_key(VK_ESCAPE), ++soak.back_step;
        break;
    case 1:
        if (play::cockpit_shown()) play::point_at_top_panel(), ++soak.back_step;
        break;
    case 2:
        if (top_panel_state.swing < 20.0f) {
            play::click_start();
            soak.start_pressed = Clock::now();
            ++soak.back_step;
        }
        break;
    default: break;
    }
}

void on_frame() {
    const Clock::time_point now = Clock::now();
    const double dt = seconds_between(soak.last_frame, now);
    soak.last_frame = now;
    if (!soak.main_menu_seen && get_current_screen() == SCREEN_MAIN_MENU && play::has_object("frame_botao1") &&
        menu_code == MENU_WAIT) {
        soak.main_menu_seen = true;
        soak.to_main_menu = seconds_between(soak.program_start, now);
    }
    if (soak.ended) return;
    if (play::game_running() && game_time > 0.0f) {
        if (!soak.level_seen) {
            soak.level_seen = true;
            soak.to_level = seconds_between(soak.start_pressed, now);
            std::printf("start to the main menu's first frame: %.2f s\nSTART to the level's first frame: %.2f s\n",
                        soak.to_main_menu, soak.to_level);
            std::printf("minute  frames  median ms  p95 ms  resident MiB  open handles\n");
        }
        if (soak.back_step != 0) ++soak.games, soak.back_step = 0;
        soak.frame_ms.push_back(dt * 1000.0);
        soak.played += dt;
        if (play::in_gameplay()) fly(soak.played, dt);
        if (soak.played - soak.minute_start >= 60.0) {
            print_minute();
            soak.minute_start = soak.played;
        }
        if (soak.played >= soak.minutes * 60.0) {
            soak.ended = true;
            let_go();
        }
        soak.back_frame = play::frame();
    } else if (soak.level_seen) {
        if (soak.held_move || soak.firing) let_go();
        go_back_to_the_level();
    }
}

}  // namespace

int main(int argc, char** argv) {
    for (int i = 1; i + 1 < argc; ++i)
        if (std::strcmp(argv[i], "--minutes") == 0) soak.minutes = std::max(0.1, std::atof(argv[i + 1]));
    std::printf("korvan soak: 800x600, quality 4, %.1f minutes of play\n", soak.minutes);
    std::vector<play::Step> steps = {
        {.name = "the main menu", .until = play::main_menu_idle, .within = 1 << 20},
        {.name = "the pilot panel",
         .act = [] { play::click_menu_button(1); },
         .until = [] { return pilot_panel_open && pilot_panel_fade >= 1.0f; },
         .within = 1 << 20},
        {.name = "a pilot made", .act = play::click_pilot_new, .until = [] { return ok_enabled; }, .within = 1 << 20},
        {.name = "the cockpit", .act = play::click_pilot_ok, .until = play::cockpit_shown, .within = 1 << 20},
        {.name = "the top panel", .act = play::point_at_top_panel, .until = [] { return top_panel_state.swing < 20.0f; },
         .within = 1 << 20},
        {.name = "START",
         .act = [] {
             play::click_start();
             soak.start_pressed = Clock::now();
         },
         .until = [] { return soak.ended; },
         .within = 1 << 30},
        // Out of the game through the pause menu's EXIT, then the main menu's exit and the end screen.
        {.name = "the pause menu",
         .act = [] { input_testing::press_key(VK_ESCAPE); },
         .until = [] { return game_paused && pause_fade >= 1.0f; },
         .within = 1 << 20},
        {.name = "EXIT", .act = [] { input_testing::press_key(VK_UP); }, .until = [] { return pause_selection == 2; }},
        {.name = "the cockpit again",
         .act = [] { input_testing::press_key(VK_RETURN); },
         .until = play::cockpit_shown,
         .within = 1 << 20},
        {.name = "the main menu again",
         .act = [] { input_testing::press_key(VK_ESCAPE); },
         .until = play::main_menu_idle,
         .within = 1 << 20},
        {.name = "the end", .act = [] { play::click_menu_button(5); }},
    };
    soak.program_start = soak.last_frame = Clock::now();
    const play::Run run = play::run_program(
        {.width = 800, .height = 600, .quality = 4, .frame_seconds = 0, .sound_loopback = false, .folder = "soak",
         .on_frame = on_frame},
        steps);
    if (!soak.frame_ms.empty()) print_minute();
    std::printf("games played: %d; frames in all: %d; exit code %d%s%s\n", soak.games + soak.level_seen, run.frames,
                run.exit_code, run.failure.empty() ? "" : "; ", run.failure.c_str());
    return run.failure.empty() && run.exit_code == 0 ? 0 : 1;
}
