/*
 * Runs the real program inside the calling process and drives it from the Direct3D present
 * callback. run_program lays out a folder for the run, hooks on_present and calls WinMain; until
 * that returns, each presented frame moves the scripted clock, if one is in use, and gives the
 * script its turn. The hook and the helpers that steps call share one Driver through the global
 * `driver`, which is null outside a run. The functions that read a colour or compare pictures need
 * no run and work on pictures kept from earlier frames.
 */
#include "tests/app/play_harness.h"

#include <stdlib.h>

#include <algorithm>
#include <cmath>
#include <filesystem>

#include "app/subsystem_wiring.h"
#include "compat/crt/rand.h"
#include "compat/d3dx9/d3dx9.h"
#include "compat/dinput/input_testing.h"
#include "compat/dsound/dsound_testing.h"
#include "compat/win32/win32_testing.h"
#include "platform/entry_point.h"
#include "platform/main_window.h"
#include "platform/registry_key.h"

namespace play {
namespace {

namespace fs = std::filesystem;

// A program still running this many frames after the last step is asked to quit.
constexpr int kFramesToEnd = 2000;
// The seed of the random generator from the first frame on.
constexpr unsigned kSeed = 20240;

// The state of one run. `options` and `steps` point at the caller's objects, which must stay alive
// and unchanged until run_program returns.
struct Driver {
    const Options* options = nullptr;
    const std::vector<Step>* steps = nullptr;
    IDirect3DDevice9* device = nullptr;
    fs::path root;
    size_t current = 0;
    bool started = false;
    int step_start = 0;
    int frame = 0;
    bool picture_read = false;
    d3d9::Picture picture;
    bool ending = false;   // no more steps: the script is done, or it stopped
    bool stopped = false;  // a step did not come to pass
    int end_frame = 0;
    Run run;
};

Driver* driver = nullptr;

void end_script(bool quit) {
    driver->ending = true;
    // The countdown of kFramesToEnd starts here. Without `quit` the program is left to reach its
    // own end.
    driver->end_frame = driver->frame;
    if (quit) win32_testing::request_quit();
}

// One turn of the script. A step's `until` is first asked on the frame after its `act`, so that
// the input it made has been seen; when a step ends, the next one begins on the same frame.
void advance_script() {
    Driver& d = *driver;
    while (!d.ending) {
        if (d.current == d.steps->size()) {
            end_script(false);
            return;
        }
        const Step& step = (*d.steps)[d.current];
        if (!d.started) {
            d.started = true;
            // A step begun on frame 100 with `within` 1 has its `until` asked on frame 101 only:
            // 101 - 100 already reaches the bound. The condition is asked before the bound, so a
            // step that holds on its last frame still passes.
            d.step_start = d.frame;
            if (step.act) step.act();
            return;
        }
        if (step.until && !step.until()) {
            if (d.frame - d.step_start >= step.within) {
                const std::string what = step.name + ": did not come to pass within " + std::to_string(step.within) +
                                         " frames";
                // A step that waits on something leaves `failure` empty, so the caller can tell
                // expected stops from real ones.
                if (step.waits_on.empty()) d.run.failure = what;
                else d.run.pending.push_back(what + " (waits on " + step.waits_on + "); the run ended there");
                // Keeps the later checks, here and in run_program, from replacing this outcome
                // with a failure of their own.
                d.stopped = true;
                end_script(true);
            }
            return;
        }
        if (!step.waits_on.empty())
            d.run.pending.push_back(step.name + ": came to pass, not checked (waits on " + step.waits_on + ")");
        else if (step.check)
            step.check();
        // A step that waits on something is listed here too once its condition holds, besides its
        // entry in `pending`.
        d.run.done.push_back(step.name);
        ++d.current;
        d.started = false;
    }
    // Equality makes this fire once: with the last step done on frame 500, the quit is asked for
    // on frame 2500 and not again on the frames after it.
    if (d.frame - d.end_frame == kFramesToEnd && !d.stopped) {
        d.run.failure =
            "the program did not end by itself within " + std::to_string(kFramesToEnd) + " frames of the last step";
        win32_testing::request_quit();
    }
}

void on_present(IDirect3DDevice9* device, void*) {
    Driver& d = *driver;
    d.device = device;
    ++d.frame;
    // Dropped before on_frame and the script run, so that both see this frame and not the one
    // before.
    d.picture_read = false;
    // The entry point seeded the generator with the time just before the first frame.
    if (d.frame == 1) crt::srand(kSeed);
    if (d.options->frame_seconds > 0) win32_testing::advance_scripted_clock(d.options->frame_seconds);
    if (d.options->on_frame) d.options->on_frame();
    advance_script();
}

// The demo set of the build's game folder: its data, not the pilots, scores, pictures or log
// that a run in that folder may have left there.
void copy_game_folder(const fs::path& to) {
    const fs::path from = KORVAN_GAME_DIR;
    // Made first because only a subfolder of it is copied below, and fs::copy does not make
    // missing parent folders.
    fs::create_directories(to / "Pilotos");
    for (const char* folder : {"Menus", "fases", "Fontes"})
        fs::copy(from / folder, to / folder, fs::copy_options::recursive);
    fs::copy(from / "Pilotos" / "Fotos", to / "Pilotos" / "Fotos", fs::copy_options::recursive);
}

void write_settings(const Options& options) {
    RegistryKey key;
    // The defaults go in first; the options then overwrite their own few values, such as a
    // resolution of "640x480".
    write_default_settings(&key);
    const std::string resolution = std::to_string(options.width) + "x" + std::to_string(options.height);
    key.set_string(SETTING_RESOLUTION, resolution.c_str());
    key.set_byte(SETTING_FULL_SCREEN, options.fullscreen ? 1 : 0);
    key.set_dword(SETTING_QUALITY, options.quality);
    key.set_byte(SETTING_LIGHTS, options.dynamic_lights ? 1 : 0);
}

}  // namespace

Run run_program(const Options& options, const std::vector<Step>& steps) {
    // The program's globals start as the program starts, once: a second run would begin where the
    // first one ended.
    static bool ran = false;
    if (ran) return {.failure = "one run of the program per process: the test runner starts each test in its own"};
    ran = true;
    const fs::path root = fs::path(KORVAN_TEST_OUTPUT) / options.folder;
    // Whatever an earlier run left under this name goes, its saved pictures included, so tests
    // that should keep theirs need different folder names.
    fs::remove_all(root);
    fs::create_directories(root / "config");
    fs::create_directories(root / "runtime");
    // The XDG rules want a runtime folder open to its owner alone; `replace` sets exactly that,
    // whatever the umask gave.
    fs::permissions(root / "runtime", fs::perms::owner_all, fs::perm_options::replace);
    copy_game_folder(root / "game");
    // Both variables are set before write_settings and WinMain, so that a lookup through them
    // lands in this run's folders.
    setenv("XDG_CONFIG_HOME", (root / "config").c_str(), 1);
    setenv("XDG_RUNTIME_DIR", (root / "runtime").c_str(), 1);
    write_settings(options);

    Driver d;
    d.options = &options;
    d.steps = &steps;
    d.root = root;
    driver = &d;
    const fs::path previous = fs::current_path();
    // The game names its files by relative paths such as ".\pilotos\". save_picture uses `root`
    // after this change, so `root` has to be absolute.
    fs::current_path(root / "game");
    if (options.sound_loopback) dsound_testing::choose_device(dsound_testing::DeviceChoice::loopback);
    if (options.frame_seconds > 0) win32_testing::use_scripted_clock();
    win32_testing::clear_quit_request();
    // Hooked only once `driver` is set, since on_present uses it without a null check; unhooked
    // below before `driver` is cleared.
    d3d9::set_present_observer(on_present, nullptr);

    connect_subsystems();  // as main() does
    d.run.exit_code = WinMain(nullptr, nullptr, nullptr, SW_SHOWDEFAULT);

    d3d9::set_present_observer(nullptr, nullptr);
    win32_testing::use_real_clock();
    win32_testing::clear_quit_request();
    dsound_testing::choose_device(dsound_testing::DeviceChoice::default_device);
    fs::current_path(previous);
    d.run.frames = d.frame;
    // `current` still names the unfinished step when the program quits early, even if that step
    // waits on something.
    if (!d.stopped && d.current < steps.size())
        d.run.failure = steps[d.current].name + ": the program ended before this step came to pass";
    driver = nullptr;
    return d.run;
}

int frame() { return driver ? driver->frame : 0; }

// The reference is to a buffer that a later frame overwrites, so a step that compares frames must
// keep a copy. Outside a run, or before the first present, the picture is empty.
const d3d9::Picture& picture() {
    static const d3d9::Picture none;
    if (!driver || !driver->device) return none;
    if (!driver->picture_read) {
        driver->picture = d3d9::presented_frame(driver->device);
        driver->picture_read = true;
    }
    return driver->picture;
}

// In a 640 x 480 window (0, 0) gives pixel (320, 240). The right edge, 1.3333, works out at 640
// and is clamped to 639, the last column.
Pixel view_to_pixel(f32 x, f32 y) {
    const f32 w = static_cast<f32>(window_size.width), h = static_cast<f32>(window_size.height);
    const int px = static_cast<int>(std::lround((x / 1.3333f + 1.0f) * 0.5f * w));
    const int py = static_cast<int>(std::lround((1.0f - y) * 0.5f * h));
    return {std::clamp(px, 0, static_cast<int>(window_size.width) - 1),
            std::clamp(py, 0, static_cast<int>(window_size.height) - 1)};
}

void point_at(f32 x, f32 y) {
    const Pixel p = view_to_pixel(x, y);
    input_testing::move_mouse_to(p.x, p.y);
}

void click_at(f32 x, f32 y) {
    point_at(x, y);
    input_testing::click(0);
}

// Outside the picture every channel is -1, which no real pixel can give. Inside, 0xFF8040 gives
// 255, 128, 64.
Rgb rgb_at(const d3d9::Picture& picture, int x, int y) {
    if (x < 0 || y < 0 || x >= static_cast<int>(picture.width) || y >= static_cast<int>(picture.height))
        return {-1, -1, -1};
    const DWORD p = picture.at(static_cast<UINT>(x), static_cast<UINT>(y));
    return {static_cast<int>((p >> 16) & 0xFF), static_cast<int>((p >> 8) & 0xFF), static_cast<int>(p & 0xFF)};
}

Rgb mean_rgb(const d3d9::Picture& picture, int x0, int y0, int x1, int y1) {
    x0 = std::max(x0, 0), y0 = std::max(y0, 0);
    x1 = std::min(x1, static_cast<int>(picture.width)), y1 = std::min(y1, static_cast<int>(picture.height));
    // The sums are 64-bit because a 4096 x 2160 white picture adds up to about 2.26 billion per
    // channel, beyond an int.
    long long r = 0, g = 0, b = 0, n = 0;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) {
            const Rgb c = rgb_at(picture, x, y);
            r += c.r, g += c.g, b += c.b, ++n;
        }
    // A rectangle that is empty, reversed or wholly outside the picture has no mean.
    if (n == 0) return {-1, -1, -1};
    return {static_cast<int>(r / n), static_cast<int>(g / n), static_cast<int>(b / n)};
}

int changed_pixels(const d3d9::Picture& a, const d3d9::Picture& b, int x0, int y0, int x1, int y1, int tolerance) {
    // -1 tells pictures of different sizes from 0, which means no change or an empty rectangle.
    if (a.width != b.width || a.height != b.height) return -1;
    x0 = std::max(x0, 0), y0 = std::max(y0, 0);
    x1 = std::min(x1, static_cast<int>(a.width)), y1 = std::min(y1, static_cast<int>(a.height));
    int changed = 0;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) {
            const Rgb p = rgb_at(a, x, y), q = rgb_at(b, x, y);
            // The bound itself does not count: at tolerance 24, a channel going from 100 to 124 is
            // unchanged and one going to 125 is changed.
            if (std::abs(p.r - q.r) > tolerance || std::abs(p.g - q.g) > tolerance || std::abs(p.b - q.b) > tolerance)
                ++changed;
        }
    return changed;
}

void save_picture(const d3d9::Picture& picture, const std::string& name) {
    // D3DX saves from a surface, which takes the run's device to make. When something here fails
    // no file is written and the test goes on.
    if (!driver || !driver->device || picture.pixels.empty()) return;
    IDirect3DSurface9* surface = nullptr;
    if (FAILED(driver->device->CreateOffscreenPlainSurface(picture.width, picture.height, D3DFMT_A8R8G8B8,
                                                           D3DPOOL_SYSTEMMEM, &surface, nullptr)))
        return;
    D3DLOCKED_RECT locked;
    if (SUCCEEDED(surface->LockRect(&locked, nullptr, 0))) {
        // Copied row by row because Pitch, in bytes, may be larger than width x 4, while the
        // picture's rows lie end to end.
        for (UINT y = 0; y < picture.height; ++y)
            std::copy_n(&picture.pixels[size_t(y) * picture.width], picture.width,
                        reinterpret_cast<DWORD*>(static_cast<BYTE*>(locked.pBits) + size_t(y) * locked.Pitch));
        surface->UnlockRect();
        const std::string path = (driver->root / (name + ".bmp")).string();
        D3DXSaveSurfaceToFileA(path.c_str(), D3DXIFF_BMP, surface, nullptr, nullptr);
    }
    // Reached whether or not the lock succeeded, so the surface is not leaked.
    surface->Release();
}

}  // namespace play
