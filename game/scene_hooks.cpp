/*
 * Collects the camera-shake, boss-tracking, view-projection, control-damping and music functions
 * in one GameHooks value and passes it on in a single set_game_hooks call, so callers need not
 * register them one by one.
 */
#include "game/scene_hooks.h"

#include "game/game_camera.h"
#include "game/main_menu.h"
#include "game/ship_control.h"
#include "scene/game_hooks.h"

void hand_game_hooks_to_scene() {
    GameHooks hooks{};
    hooks.add_camera_shake = add_camera_shake;
    hooks.set_camera_shake = set_camera_shake;
    hooks.track_boss = track_boss;
    hooks.untrack_boss = untrack_boss;
    hooks.project_to_view = project_to_view;
    hooks.is_on_screen = is_on_screen;
    hooks.add_control_damping = add_control_damping;
    hooks.start_music_from_memory = start_music_from_memory;
    set_game_hooks(hooks);
}
