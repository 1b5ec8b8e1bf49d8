// The common screen pattern: loads, fonts, camera, message loop, unload and device handlers.
#include "game/screen_common.h"

#include <cmath>
#include <cstring>
#include <string>

#include "compat/d3dx9/d3dx9.h"
#include "compat/win32/windows.h"
#include "game/main_menu.h"
#include "platform/main_window.h"
#include "platform/registry_key.h"
#include "platform/sound_manager.h"
#include "platform/stream.h"
#include "platform/timer.h"
#include "plugin_api/scene_records.h"
#include "render/device.h"
#include "render/loading_screen.h"
#include "render/state_cache.h"
#include "render/texture_registry.h"
#include "scene/instance_pools.h"
#include "scene/registries.h"
#include "scene/resource_package.h"

// Takes a screen from its load to its unload. A loader fills the shared object, particle, material
// and texture registries from a package, or from a loose folder when the package reports no
// entries, and throws a text on failure, which is kept in last_failure once the screen has caught
// it. run_screen_loop then sets the render options and device handlers and alternates messages
// with frames until the leave flag is set. The unload empties those same registries, so nothing
// looked up in them may be used after it.
f32 (*screen_frame_delta)() = compute_frame_delta;

namespace {

std::string last_failure;

u32 viewport_width() {
    // The preset viewport stands in while there is no device, so font sizes are then worked out
    // for a width of 640.
    D3DVIEWPORT9 viewport{0, 0, 640, 480, 0.0f, 1.0f};
    if (d3d_device) d3d_device->GetViewport(&viewport);
    return viewport.Width;
}

}  // namespace

void move_toward(f32* value, f32 goal, f32 step) {
    if (std::fabs(goal - *value) <= step) *value = goal;
    else *value += goal > *value ? step : -step;
}

u32 part_alpha(const ObjectPart& part) { return part.block.colour[1] >> 24; }

void set_part_alpha(ObjectPart& part, u32 alpha) {
    part.block.colour[1] = (part.block.colour[1] & 0x00FFFFFFu) | (alpha & 0xFFu) << 24;
}

int screen_font_points(u32 width, f32 factor) {
    const long double value = static_cast<long double>(width) * static_cast<long double>(factor);
    const int whole = static_cast<int>(value);
    // The cast cuts off the fraction and the comparison adds it back when it is above one half.
    // Width 1024 with factor 0.0125 gives 12.8: whole is 12, 12.5 is less than 12.8, so the result
    // is 13.
    return whole + (static_cast<long double>(whole) + 0.5L < value ? 1 : 0);
}

ID3DXFont* create_screen_font(const char* face, f32 factor) {
    const int points = screen_font_points(viewport_width(), factor);
    HDC dc = CreateCompatibleDC(nullptr);
    SetMapMode(dc, MM_TEXT);
    LOGFONTA logfont{};
    // A negative height asks GDI for the character height without the internal leading. Points are
    // 1/72 inch, so 13 points at 96 dots per inch give 17.33, rounded to -17.
    logfont.lfHeight = -MulDiv(points, GetDeviceCaps(dc, LOGPIXELSX), 72);
    logfont.lfWeight = 400;
    logfont.lfCharSet = DEFAULT_CHARSET;
    logfont.lfQuality = ANTIALIASED_QUALITY;
    // Copies at most one character less than the field holds; the zeroed structure supplies the
    // terminator for a longer name.
    std::strncpy(logfont.lfFaceName, face, sizeof logfont.lfFaceName - 1);
    ID3DXFont* font = nullptr;
    if (!d3d_device || FAILED(D3DXCreateFontIndirect(d3d_device, &logfont, &font))) font = nullptr;
    if (dc) DeleteDC(dc);
    return font;
}

void set_menu_camera(f32 aspect) {
    set_world_z_offset(0.0f);
    D3DXMATRIX view, projection;
    // The camera looks straight down the y axis, so y cannot serve as the up direction; +z points
    // up the screen instead.
    const D3DXVECTOR3 eye(0.0f, 6.0f, 0.0f), at(0.0f, 5.0f, 0.0f), up(0.0f, 0.0f, 1.0f);
    D3DXMatrixLookAtLH(&view, &eye, &at, &up);
    set_view_matrix(&view);
    D3DXMatrixPerspectiveFovLH(&projection, 0.3768f, aspect, 0.09f, 10.0f);
    set_projection_matrix(&projection);
    set_eye_vector(0.0f, -1.0f, 0.0f, 0.0f);
}

void handle_device_lost() {
    object_registry.on_device_lost();
    particle_registry.on_device_lost();
    pools_on_device_lost();
}

void handle_device_reset() {
    object_registry.on_device_reset();
    particle_registry.on_device_reset();
    pools_on_device_reset();
}

// Only the pointer is thrown, not the text, so the message must outlive the function that fails.
// Literals do, and the loaders keep their error buffers static for this reason.
void fail_screen_load(const char* message) { throw message; }
// The text is copied, so the note stays valid when a later load overwrites its static buffer. A
// null message is stored as an empty text.
void note_screen_load_failure(const char* message) { last_failure = message ? message : ""; }
const char* screen_load_failure() { return last_failure.c_str(); }

void load_menu_screen_resources(const MenuScreenFolder& screen, bool read_volumes) {
    RegistryKey key;
    key.create(HKEY_LOCAL_MACHINE, SETTINGS_KEY);
    // These starting values apply unless the settings replace them: quality 100 passes the test
    // above 33 below, and 3D sound is on.
    u32 sound_quality = 100;
    u8 sound_3d = 1;
    key.get_dword(SETTING_SOUND_QUALITY, &sound_quality);
    key.get_byte(SETTING_SOUND_3D, &sound_3d);

    // The count is used twice: as the total for the loading screen, and to choose between package
    // and loose folder. Zero selects the folder and makes its file count the total.
    const u32 count = read_package_entry_count(screen.package);
    TextureEntry* picture = load_package_loading_picture(screen.package);
    if (!picture) picture = texture_registry.load_file((std::string(screen.folder) + "\\loading.tga").c_str());
    if (picture) {
        start_loading_screen(picture->id, count ? count : static_cast<u32>(count_resource_files(screen.folder)));
        advance_loading_screen(0);
    }

    sound_manager.init(main_window.hwnd, sound_quality > 33, sound_3d != 0);
    sound_manager.set_distance_factor(100.0f);
    sound_manager.set_listener_orientation(0.0f, 0.0f, 1.0f, 0.0f, 1.0f, 0.0f);
    sound_manager.set_listener_position(0.0f, 0.0f, -0.5f, 0.0f, 0.0f, 0.0f);
    sound_manager.commit_3d_settings();

    if (read_volumes) {
        u32 effects = 100, music = 100;
        key.get_dword(SETTING_SOUND_VOLUME, &effects);
        key.get_dword(SETTING_MUSIC_VOLUME, &music);
        sound_manager.set_effects_volume(static_cast<f32>(effects) * 0.01f);
        sound_manager.set_music_volume(static_cast<f32>(music) * 0.01f);
    }

    // The menu music is started here only on the loose folder's path, and its absence there is not
    // a failure. A resource failure throws in both branches and skips the end of the loading
    // screen.
    if (count) {
        if (!load_resource_package(screen.package)) fail_screen_load(screen.package_failure);
    } else {
        static char error_text[100];
        error_text[0] = 0;
        if (!load_resource_folders(screen.folder, error_text)) fail_screen_load(error_text);
        MemoryFile music;
        if (music.load((std::string(screen.folder) + "\\musicas\\menu.ogg").c_str())) {
            u8* data = nullptr;
            u32 size = 0;
            // Takes the buffer out of the local MemoryFile, so that the music data does not go
            // away with it at the end of the block.
            music.detach(&data, &size);
            start_music_from_memory(data, size);
        }
    }
    advance_loading_screen(0);
    texture_registry.remove("loading");
}

u32 load_plain_screen_resources(const MenuScreenFolder& screen) {
    begin_frame(true);
    end_frame();
    if (read_package_entry_count(screen.package)) {
        if (!load_resource_package(screen.package)) fail_screen_load(screen.package_failure);
    } else {
        static char error_text[100];
        error_text[0] = 0;
        if (!load_resource_folders(screen.folder, error_text)) fail_screen_load(error_text);
    }
    char name[] = "fundo";
    TextureEntry* background = texture_registry.find(name);
    // The lookup has to follow the resource load, which fills the registry. A load that succeeds
    // without this texture still fails the screen.
    if (!background) fail_screen_load("Impossivel encontrar fundo");
    return background->id;
}

ID3DXFont* add_screen_font(const char* file, const char* face, f32 factor, const char* failure) {
    // The font file is registered first, because create_screen_font finds the font by its face
    // name only.
    AddFontResourceA(file);
    ID3DXFont* font = create_screen_font(face, factor);
    if (!font) fail_screen_load(failure);
    return font;
}

void release_screen_font(ID3DXFont** font) {
    // Clearing the pointer makes a second call harmless, and a font that was never created is
    // accepted, as happens after a failed load.
    if (*font) (*font)->Release();
    *font = nullptr;
}

void unload_screen_resources(bool with_sound) {
    // Sound is released before the music memory is freed, because the music was started from that
    // memory; keep this order.
    if (with_sound) {
        sound_manager.release_all();
        free_music_memory();
    }
    object_registry.clear();
    particle_registry.clear();
    material_registry.clear();
    texture_registry.clear();
}

void pump_screen_messages(bool* leave) {
    MSG msg;
    // The message is looked at before it is removed, so WM_QUIT is noticed here and the result of
    // GetMessageA is not needed. The loop goes on until the queue is empty, even after the flag is
    // set.
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE)) {
        if (msg.message == WM_QUIT) *leave = true;
        GetMessageA(&msg, nullptr, 0, 0);
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
}

void run_screen_loop(bool* leave, void (*start)(), void (*after_messages)(), void (*frame)()) {
    begin_frame(true);
    end_frame();
    set_exact_light_positions(true);
    set_shadows_enabled(false);
    set_device_lost_callback(handle_device_lost);
    set_device_reset_callback(handle_device_reset);
    // The flag is cleared after this call, so a leave request made inside start is lost.
    if (start) start();
    *leave = false;
    while (!*leave) {
        pump_screen_messages(leave);
        if (after_messages) after_messages();
        // A frame needs both conditions: the device side reports no lost focus and the window is
        // the foreground one.
        if (!is_focus_lost() && GetForegroundWindow() == main_window.hwnd) {
            if (frame) frame();
        } else {
            // Sleeps until a new message arrives, so a screen in the background does not spin.
            WaitMessage();
        }
    }
    set_exact_light_positions(false);
}
