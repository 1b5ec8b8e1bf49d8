// The game screen's load on a real device: a small level made in code as loose folders (the
// level object and file, the ships, the HUD panel with its particle system, the photo panel with
// its material, the guns' shots, the pause texture, the font and a stand-in for Geral), the
// placement it does, and each named piece whose absence fails the load and leaves nothing loaded.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "compat/dsound/dsound_testing.h"
#include "platform/registry_key.h"
#include "compat/win32/windows.h"
#include "content/image_writers.h"
#include "content/level_file_writer.h"
#include "content/scene_writers.h"
#include "game/game_screen.h"
#include "game/guns.h"
#include "game/score_table.h"
#include "game/scene_hooks.h"
#include "platform/entry_point.h"
#include "platform/main_window.h"
#include "scene/instance_pools.h"
#include "scene/plugin_module.h"
#include "render/device.h"
#include "render/texture_registry.h"
#include "render/water_surface.h"
#include "scene/material.h"
#include "tests/game/game_test_objects.h"

ScoreTable score_tables[2];

namespace {

using Bytes = std::vector<u8>;

LRESULT window_procedure(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
    return DefWindowProcA(hwnd, message, wparam, lparam);
}

void write(const std::filesystem::path& path, const Bytes& bytes) {
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
}

Bytes object(u32 parts, const std::function<void(content::ObjectRecipe&)>& change = {}) {
    content::ObjectRecipe recipe;
    recipe.mesh_a = content::make_quad_mesh(0);
    for (u32 i = 0; i < parts; ++i) recipe.parts.push_back(content::whole_mesh_part("p" + std::to_string(i), recipe.mesh_a));
    if (change) change(recipe);
    return content::write_object_file(recipe);
}

Bytes texture() { return content::write_tga(content::checker_image(8, 8, 0xFFFFFFFF, 0xFF000000, 2)); }

// What a case leaves out of the level.
enum class Missing { nothing, hud_panel, photo_panel, pause_texture, geral, hud_system, ship_part, photo_part, beam_part };

void write_level(Missing missing, bool with_sea = false) {
    const std::filesystem::path level = "fases/Fase1", shared = "fases/geral";
    write(level / "fase.qzo", object(1));
    content::LevelFile file;
    file.markers = {{0, 1000}};
    if (with_sea) {
        file.water_flag = 1;
        for (const char* name : {"mar_fundo", "mar_reflexo", "Mar0"})
            write(level / "texturas" / (std::string(name) + ".tga"), texture());
    }
    write(level / "fase.qzf", content::write_level_file(file));

    write(shared / "texturas/particula.tga", texture());
    write(shared / "texturas/nobody.tga", texture());
    if (missing != Missing::pause_texture) write(shared / "texturas/pause.tga", texture());
    content::ParticleRecipe hud;
    hud.second = content::minimal_particle_record(PARTICLE_HUD_PANEL);
    write(shared / "particulas/hud.QZP", content::write_particle_file(hud));
    write(shared / "materiais/foto.MQZ", content::write_material_file(content::MaterialRecipe{}));

    write(shared / "Objetos/nave_principal.QZO", object(missing == Missing::ship_part ? 2 : 3));
    if (missing != Missing::hud_panel)
        write(shared / "Objetos/painel.QZO", object(1, [&](content::ObjectRecipe& r) {
                  if (missing != Missing::hud_system) r.parts[0].particle_system = "hud";
              }));
    if (missing != Missing::photo_panel)
        write(shared / "Objetos/geral_foto.QZO", object(missing == Missing::photo_part ? 2 : 3,
                                                        [](content::ObjectRecipe& r) { r.parts[1].material = "foto"; }));
    for (const char* gun : {"geral_tiro1", "geral_tiro2", "geral_tiro3"})
        write(shared / "Objetos" / (std::string(gun) + ".QZO"), object(3));
    write(shared / "Objetos/geral_tiro4.QZO", object(missing == Missing::beam_part ? 2 : 3));
    if (missing != Missing::geral) std::filesystem::copy_file(TEST_GERAL_PLUGIN, shared / "geral.dll");

    std::filesystem::create_directories("Fontes");
    std::filesystem::copy_file("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", "Fontes/korvnmms.qzt",
                               std::filesystem::copy_options::overwrite_existing);
}

class GameLoadDeviceTest : public ::testing::Test {
protected:
    void SetUp() override {
        hand_game_hooks_to_scene();
        WindowInfo& window = test_window();
        if (!window.hwnd) {
            WNDCLASSA window_class{};
            window_class.lpfnWndProc = window_procedure;
            window_class.lpszClassName = "GameLoadTest";
            RegisterClassA(&window_class);
            window.hwnd = CreateWindowExA(0, "GameLoadTest", "game load test", WS_OVERLAPPED | WS_VISIBLE, 0, 0, 64, 64, nullptr, nullptr,
                                          nullptr, nullptr);
        }
        ASSERT_NE(window.hwnd, nullptr);
        main_window.hwnd = window.hwnd;  // the input manager opens its devices on the main window
        ASSERT_TRUE(create_device(&window, 64, 64, true));
        dsound_testing::choose_device(dsound_testing::DeviceChoice::loopback);
        const std::filesystem::path folder = std::filesystem::path(KORVAN_TEST_OUTPUT) / "game_load_test" /
                                             ::testing::UnitTest::GetInstance()->current_test_info()->name();
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder / "config");
        std::filesystem::current_path(folder);
        setenv("XDG_CONFIG_HOME", (folder / "config").c_str(), 1);  // no settings: the defaults
    }
    void TearDown() override {
        unload_game_screen();
        dsound_testing::choose_device(dsound_testing::DeviceChoice::default_device);
        shutdown_device();
    }
    static WindowInfo& test_window() {
        static WindowInfo window;
        return window;
    }
    static void expect_all_released() {
        EXPECT_EQ(object_registry.records.count, 0u);
        EXPECT_EQ(material_registry.records.count, 0u);
        EXPECT_EQ(texture_registry.entries.count, 0u);
        EXPECT_FALSE(geral_module.is_loaded());
        EXPECT_EQ(game_font, nullptr);
        EXPECT_EQ(main_ship, nullptr);
        EXPECT_EQ(level.main_ship, nullptr);
    }
};

TEST_F(GameLoadDeviceTest, SmallLevelLoadsAndIsPlaced) {
    write_level(Missing::nothing);
    ASSERT_TRUE(load_game_screen());
    ASSERT_NE(main_ship, nullptr);
    EXPECT_EQ(main_ship->state, u32{OBJECT_ACTIVE});
    EXPECT_FLOAT_EQ(main_ship->transform.position[0], 0.36f);
    EXPECT_FLOAT_EQ(main_ship->transform.position[1], 3.5f);
    EXPECT_FLOAT_EQ(main_ship->transform.scale[2], 0.08f);
    EXPECT_EQ(main_ship->parts[0].hit_points, kShipSensorHitPoints);
    EXPECT_EQ(copilot_ship, nullptr);
    EXPECT_EQ(level.main_ship, main_ship);
    EXPECT_EQ(level.hud_panel, hud_panel);
    EXPECT_FLOAT_EQ(hud_panel->transform.position[2], 2.0f);
    EXPECT_FLOAT_EQ(photo_panel->transform.rotation[0], 1.5707964f);
    EXPECT_NE(pause_texture, 0u);
    EXPECT_NE(game_font, nullptr);
    // The pilot has no photo of his own: "nobody" is frame 0 of stage 1 of part 1.
    char nobody[] = "nobody";
    Material* photos = photo_panel->parts[1].material;
    ASSERT_NE(photos, nullptr);
    EXPECT_EQ(photos->frame_count[1], 1u);
    EXPECT_EQ(photos->textures[1][0], texture_registry.find(nobody)->id);
    // The host table reached Geral once; its guns are bound.
    auto links = reinterpret_cast<int (*)()>(GetProcAddress(geral_module.module, "contagem_links"));
    ASSERT_NE(links, nullptr);
    EXPECT_EQ(links(), 1);
    EXPECT_NE(gun_bindings[GUN_FRONTAL][0].execute, nullptr);

    unload_game_screen();
    expect_all_released();
}

template <typename Fn>
Fn plugin_function(const char* name) {
    return reinterpret_cast<Fn>(GetProcAddress(geral_module.module, name));
}

TEST_F(GameLoadDeviceTest, FrameSettlesDamageAndInformsThePluginsBeforeTheirBehavioursRun) {
    write_level(Missing::nothing);
    ASSERT_TRUE(load_game_screen());
    ASSERT_NE(create_instance(&gun_bindings[GUN_FRONTAL][0], PLAYER_SHOT_POOL, 0.0f, 3.5f, 0.0f, nullptr), nullptr);
    main_ship->transform.position[2] = 1.3f;  // flying out at the end of the level
    main_ship->parts[0].hit_points = kShipSensorHitPoints - 100.0f;
    step_game_frame();
    EXPECT_STREQ(plugin_function<const char* (*)()>("ordem")(), "ie");
    EXPECT_EQ(plugin_function<float (*)()>("z_informado")(), 3.0f);
    EXPECT_EQ(main_ship->parts[0].hit_points, kShipSensorHitPoints);
    EXPECT_LT(ship_energy, 401.0f);
    f32 hull_percent;
    std::memcpy(&hull_percent, hud_panel->parts[0].particle_system->params, sizeof hull_percent);
    EXPECT_EQ(hull_percent, 100.0f);
}

TEST_F(GameLoadDeviceTest, QuitMessageEndsTheGameAndRecordsItsScore) {
    write_level(Missing::nothing);
    std::filesystem::create_directories("pilotos");
    ASSERT_TRUE(load_game_screen());
    player_scores[0] = 77.0f;
    PostQuitMessage(0);
    run_game_screen();
    EXPECT_EQ(get_current_screen(), SCREEN_SCORES);
    // After the game a focus loss pauses nothing.
    EXPECT_EQ(main_window.on_focus_lost, nullptr);
    ScoreTable stored;
    ASSERT_TRUE(stored.load("pilotos/single.pqz"));
    EXPECT_EQ(stored.entries[0].score_1, 77u);
    skip_takeoff_intro = 0;
}

// The game's font follows the rule of the other screens' fonts: 0.0234375 points a pixel of the
// viewport's width, the nearest whole point, an exact half going down (320 and 1600 pixels).
TEST_F(GameLoadDeviceTest, TheFontSizeAtEachResolution) {
    write_level(Missing::nothing);
    struct Case {
        u32 width, height;
        int points;
    } cases[] = {{320, 240, 7},    {512, 384, 12},    {640, 480, 15},    {800, 600, 19},
                 {1024, 768, 24},  {1280, 1024, 30},  {1600, 1200, 37},  {1920, 1440, 45}};
    HDC dc = CreateCompatibleDC(nullptr);
    const int pixels_per_inch = GetDeviceCaps(dc, LOGPIXELSX);
    DeleteDC(dc);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.width);
        shutdown_device();
        // The device's back buffer takes the window's client size (the window has no frame).
        SetWindowPos(test_window().hwnd, nullptr, 0, 0, int(c.width), int(c.height), SWP_NOMOVE | SWP_NOZORDER);
        ASSERT_TRUE(create_device(&test_window(), c.width, c.height, true));
        ASSERT_TRUE(load_game_screen());
        LOGFONTA font{};
        ASSERT_EQ(game_font->GetLogFont(&font), D3D_OK);
        EXPECT_EQ(font.lfHeight, -MulDiv(c.points, pixels_per_inch, 72));
        EXPECT_STREQ(font.lfFaceName, "Korvan Main Menu");
        unload_game_screen();
    }
    SetWindowPos(test_window().hwnd, nullptr, 0, 0, 64, 64, SWP_NOMOVE | SWP_NOZORDER);
}

// The sea belongs to its game: the reset after the game's unload must not build it again in the
// menus, and the next game makes its own with its own textures and the current "Efeitos".
TEST_F(GameLoadDeviceTest, EachGameMakesItsOwnSea) {
    write_level(Missing::nothing, true);
    auto play_a_frame_with_effects = [](u8 effects) {
        RegistryKey key;
        ASSERT_NE(key.create(HKEY_LOCAL_MACHINE, SETTINGS_KEY), nullptr);
        key.set_dword(SETTING_QUALITY, 4);
        key.set_byte(SETTING_EFFECTS, effects);
        key.close();
        ASSERT_TRUE(load_game_screen());
        ASSERT_TRUE(level.draw_water);
        step_game_frame();
        ASSERT_TRUE(is_water_surface_created());
        char floor[] = "mar_fundo";
        EXPECT_EQ(water_surface.floor_texture, texture_registry.find(floor)->id);
    };
    play_a_frame_with_effects(1);
    EXPECT_GE(water_surface.quality, 3u) << "the device runs the simulated sea";

    unload_game_screen();
    EXPECT_FALSE(is_water_surface_created());
    reset_device();  // as the screen loop does after every screen
    EXPECT_FALSE(is_water_surface_created());

    play_a_frame_with_effects(0);
    EXPECT_EQ(water_surface.quality, 1u);
}

// Only the first game of a program run plays the take-off: a later one starts 20 s into its
// level. Its music still changes tracks at the level time the first game's does, and its first
// track still fades in from the game's first frame.
TEST_F(GameLoadDeviceTest, ALaterGameChangesItsMusicAtTheFirstGamesLevelTime) {
    write_level(Missing::nothing);
    content::LevelFile file;
    file.markers = {{0, 1000}};
    file.music_tag = 4;
    file.music_fade_start = 30.0f;
    file.music_switch_delay = 3.0f;
    file.music_names[0] = "fase";
    file.music_names[1] = "chefe";
    write("fases/Fase1/fase.qzf", content::write_level_file(file));
    // The level keeps its tracks whatever they hold; these play silent.
    for (const char* track : {"fase", "chefe"})
        write(std::filesystem::path("fases/Fase1/musicas") / (std::string(track) + ".ogg"), Bytes{'O', 'g', 'g', 'S'});
    std::filesystem::create_directories("pilotos");
    skip_takeoff_intro = 0;
    struct Game {
        f32 start = -1.0f, fade_after_1s = -1.0f, switch_clock = -1.0f;
    } games[2];
    for (Game& game : games) {
        ASSERT_TRUE(load_game_screen());
        // The quit ends the game loop before its frames; a later game has skipped its take-off.
        PostQuitMessage(0);
        run_game_screen();
        game.start = level.clock;
        // Then the level's frames, as the game runs them.
        constexpr f32 dt = 0.05f;
        for (int frame = 1; frame <= 2000 && level.music_state != 3; ++frame) {
            level.advance(dt);
            level.update_music(dt);
            if (frame == 20) game.fade_after_1s = sound_manager.music_fade;
            if (level.music_state == 3) game.switch_clock = level.clock;
        }
        unload_game_screen();
    }
    EXPECT_EQ(skip_takeoff_intro, 1);
    EXPECT_LT(games[0].start, 0.1f);
    EXPECT_NEAR(games[1].start, 20.0f, 0.1f);
    EXPECT_NEAR(games[0].switch_clock, 33.0f, 0.1f);
    EXPECT_NEAR(games[1].switch_clock, games[0].switch_clock, 0.1f);
    for (const Game& game : games) EXPECT_NEAR(game.fade_after_1s, 1.0f / 3.0f, 0.05f);
    skip_takeoff_intro = 0;
}

// A beam still held when a game ends (the level's end, a restart from the pause menu) holds
// nothing of the next game: its extreme gun is ready from the first frame.
TEST_F(GameLoadDeviceTest, ABeamHeldWhenAGameEndsLeavesTheNextGamesGunsReady) {
    write_level(Missing::nothing);
    ASSERT_TRUE(load_game_screen());
    for (u32 gun : {GUN_ADVANCED, GUN_EXTREME}) {
        SceneObject* beam = create_instance(&gun_bindings[gun][0], gun == GUN_EXTREME ? EXTREME_SHOT_POOL : PLAYER_SHOT_POOL,
                                            0.0f, 3.5f, 0.0f, nullptr);
        ASSERT_NE(beam, nullptr);
        (gun == GUN_EXTREME ? held_extreme_shot : held_advanced_shot)[0] = beam;
        (gun == GUN_EXTREME ? held_extreme_serial : held_advanced_serial)[0] = beam->serial;
    }
    unload_game_screen();
    ASSERT_TRUE(load_game_screen());
    EXPECT_EQ(held_advanced_shot[0], nullptr);
    EXPECT_EQ(held_extreme_shot[0], nullptr);
    fire_ship_guns(main_ship, 0.01f);
    EXPECT_LE(gun_cooldowns[GUN_EXTREME][0], 0.0f);
}

TEST_F(GameLoadDeviceTest, EachMissingPieceFailsTheLoadAndLeavesNothingLoaded) {
    struct Case {
        const char* name;
        Missing missing;
    } cases[] = {
        {"HUD panel", Missing::hud_panel},         {"photo panel", Missing::photo_panel},
        {"pause texture", Missing::pause_texture}, {"Geral (the guns cannot be bound)", Missing::geral},
        {"HUD panel's system", Missing::hud_system}, {"ship's third part", Missing::ship_part},
        {"photo panel's third part", Missing::photo_part}, {"extreme beam's third part", Missing::beam_part},
    };
    for (const Case& c : cases) {
        std::filesystem::remove_all("fases");
        write_level(c.missing);
        EXPECT_FALSE(load_game_screen()) << c.name;
        expect_all_released();
    }
}

}  // namespace
