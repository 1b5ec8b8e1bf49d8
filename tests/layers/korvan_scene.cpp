// Links the scene alone (with the renderer, the platform and the compat layers under it): a
// transform is read from its file bytes, and the scene runs with no game hooks handed to it.
#include <cstring>

#include "platform/stream.h"
#include "plugin_api/scene_records.h"
#include "scene/game_hooks.h"

int main() {
    set_game_hooks(GameHooks{});
    if (game_hooks().start_music_from_memory) return 1;
    // position, rotation, scale: the files keep rotation before scale.
    const float values[9] = {1, 2, 3, 10, 20, 30, 0.5f, 0.5f, 0.5f};
    unsigned char bytes[sizeof values];
    std::memcpy(bytes, values, sizeof bytes);
    MemoryStream stream;
    stream.attach(bytes, sizeof bytes);
    Transform transform;
    if (!transform.read(stream)) return 1;
    return transform.position[2] == 3 && transform.rotation[0] == 10 && transform.scale[1] == 0.5f ? 0 : 1;
}
