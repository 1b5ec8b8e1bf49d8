// A pilot for the demo level that needs no person, and the window it flies in, for the tests and
// the benches that play the level in one process: the crew's controls are bound to joystick
// buttons, and each frame the script presses them in the game's input record (which keeps them
// while no joystick is plugged in). It steers under the nearest enemy or ground target and
// works every gun.
#pragma once

#include "platform/control_set.h"
#include "platform/types.h"

namespace demo {

// A window of the given size with the device on it, as the program has them when it runs a
// screen; false when either cannot be made (without a display: SDL_VIDEODRIVER=offscreen). The
// window of an earlier call is destroyed: shut its device down first.
bool open_play_window(int width, int height);

// The pilot's controls (in the profile and in the game's copy) bound to the script's buttons
// for as long as the object lives, then the profile's own again; made after load_game_screen,
// which copies the profile's controls.
struct ScriptedControls {
    ScriptedControls();
    ~ScriptedControls();
    ScriptedControls(const ScriptedControls&) = delete;
    ScriptedControls& operator=(const ScriptedControls&) = delete;
    ControlSet saved;
};

struct ScriptedPilot {
    bool steer = true;
    bool fire = true;
    f32 clock = 0.0f;  // seconds of the script

    // Presses this frame's buttons; call before step_game_frame.
    void step(f32 dt);
};

// What lives in the game at this moment.
struct LiveCounts {
    u32 pooled[7];         // objects in each pool that are not free
    u32 particle_systems;  // on the parts of those objects
    u32 particles;         // their active counts
    u32 lights;            // dynamic lights with an owner or still playing out
    u32 voices;            // sound voices holding a buffer
    u32 voices_playing;
};
LiveCounts count_live();

}  // namespace demo
