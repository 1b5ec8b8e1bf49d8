// The whole program played in the test's own process: its entry point, screen loop and screens
// run on a copy of the build's game folder, with settings and a lock folder of their own, while a
// script, called between frames on the game's own thread, makes a person's input (as the window's
// own events), reads the picture just presented and looks at the game's state.
//
// The clock is scripted: every presented frame moves it by one fixed step, so a run is the same
// frame for frame however fast the machine draws, and a step's bound is a number of frames, never
// a time. The random generator is seeded with a fixed number at the first frame.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "compat/d3d9/d3d9_testing.h"
#include "platform/types.h"

namespace play {

struct Options {
    u32 width = 640;
    u32 height = 480;
    bool fullscreen = false;
    u32 quality = 4;
    bool dynamic_lights = true;  // "Luzes"
    // Game time per presented frame; 0 keeps the real clock (the soak bench measures with it).
    double frame_seconds = 1.0 / 30.0;
    // Sound mixed only when asked for (nothing then depends on a sound card's pace), or played on
    // the machine's device in real time, where sounds end as they do in the game.
    bool sound_loopback = true;
    // The folder the run plays in, under the test output folder; made afresh.
    std::string folder = "play";
    // Called after every presented frame, before the script's step (the bench's measurements).
    std::function<void()> on_frame;
};

// One step of a script: `act` runs once when the step begins; from the next frame on (when the
// input it made has been seen), the step ends on the first frame where `until` holds (no `until`:
// that next frame), and `check` runs then; the next step begins on that same frame. A step whose
// `until` does not hold within `within` frames fails the run, which then ends.
struct Step {
    std::string name;
    std::function<void()> act;
    std::function<bool()> until;
    int within = 1;
    std::function<void()> check;
    // Not empty: the step cannot pass yet, for this reason. Its `act` runs and its `until` is
    // waited for, so that the play goes on, but its `check` does not run; an `until` that does not
    // hold within `within` frames ends the run there, without failing it.
    std::string waits_on;
};

struct Run {
    int exit_code = -1;
    int frames = 0;
    std::vector<std::string> done;  // the names of the steps that passed, in order
    std::string failure;            // the step that did not come to pass, and why; "" when none
    std::vector<std::string> pending;  // each step that waits on something, on what, and how far it came
};

// Plays the program through the steps, then lets it run on to its own end (the script's last
// steps lead it there); a program still running 2000 frames after the last step is asked to quit
// and the run fails. Once per process: the program's globals start only once.
Run run_program(const Options& options, const std::vector<Step>& steps);

// ---- for the steps, during a run ---------------------------------------------------------------
// Frames presented since the program started.
int frame();
// The frame that was just presented, read back once per frame when first asked for.
const d3d9::Picture& picture();

// The client pixel under a point in view units (x from -1.3333 at the left to 1.3333, y from 1
// at the top to -1), the units of the game's pointer.
struct Pixel {
    int x, y;
};
Pixel view_to_pixel(f32 x, f32 y);
// The pointer to a point in view units; a left click there.
void point_at(f32 x, f32 y);
void click_at(f32 x, f32 y);

// ---- looking at pictures -----------------------------------------------------------------------
struct Rgb {
    int r, g, b;
};
Rgb rgb_at(const d3d9::Picture& picture, int x, int y);
// The mean colour of the rectangle [x0, x1) x [y0, y1), clipped to the picture.
Rgb mean_rgb(const d3d9::Picture& picture, int x0, int y0, int x1, int y1);
// How many pixels of the rectangle differ between two pictures of one size by more than
// `tolerance` in some channel.
int changed_pixels(const d3d9::Picture& a, const d3d9::Picture& b, int x0, int y0, int x1, int y1,
                   int tolerance = 24);
// Keeps a picture as a BMP file beside the run's game folder, to look at.
void save_picture(const d3d9::Picture& picture, const std::string& name);

}  // namespace play
