#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "compat/d3dx9/d3dx9.h"
#include "compat/dinput/dinput.h"
#include "compat/dinput/input_testing.h"
#include "game/cockpit_pages.h"
#include "game/cockpit_screen.h"
#include "game/game_camera.h"
#include "game/game_screen.h"
#include "game/game_state.h"
#include "game/main_menu.h"
#include "game/menu_widgets.h"
#include "game/pilot_panel.h"
#include "game/pilot_profile.h"
#include "game/score_table.h"
#include "platform/sound_manager.h"
#include "game/scores_screen.h"
#include "platform/entry_point.h"
#include "platform/main_window.h"
#include "render/texture_registry.h"
#include "scene/instance_pools.h"
#include "scene/level.h"
#include "scene/registries.h"
#include "tests/app/game_screens.h"
#include "tests/app/play_harness.h"

// The whole game played as a person plays it, on the demo set, in one run of the real program:
// input comes as the window's own events, and each step looks at the game's state and at the
// picture just presented. Steps wait for a condition, bounded in frames of the scripted clock
// (0.05 s a frame), never for a time.
namespace {

using namespace play;

// The steps that cannot pass yet, and what they wait on. A step listed here still plays (its
// input is made and its condition waited for) but its checks do not run; the test then ends
// skipped, naming each of them.
const std::vector<std::pair<const char*, const char*>> kWaitingOn = {};

constexpr f32 kFrameSeconds = 0.05f;
constexpr int frames(f32 seconds) { return static_cast<int>(seconds / kFrameSeconds) + 1; }
// A change of screen: the next screen's load presents its loading picture after each resource,
// and every presented frame moves the scripted clock; the bound leaves room for that.
constexpr f32 kScreenChange = 30.0f;

const char* const kPilot = "Vera";

// ---- where things are -------------------------------------------------------------------------
// A rectangle in the unit coordinates the screens place their texts in (u from -1 at the left to
// 1, v from -1 at the top to 1), in pixels.
struct Box {
    f32 u0, v0, u1, v1;
    int x0() const { return static_cast<int>((u0 + 1) * 0.5f * static_cast<f32>(window_size.width)); }
    int y0() const { return static_cast<int>((v0 + 1) * 0.5f * static_cast<f32>(window_size.height)); }
    int x1() const { return static_cast<int>((u1 + 1) * 0.5f * static_cast<f32>(window_size.width)); }
    int y1() const { return static_cast<int>((v1 + 1) * 0.5f * static_cast<f32>(window_size.height)); }
    int changed(const d3d9::Picture& a, const d3d9::Picture& b) const {
        return play::changed_pixels(a, b, x0(), y0(), x1(), y1());
    }
};

// The pilot panel's name field, as it draws it; the cockpit's ship and gun texts; the top panel
// that folds above the cockpit's top edge.
const Box kNameField = {-0.035f, -0.75f, 0.54134f, -0.6f};
const Box kShipText = {0.4858f, -0.81f, 0.99f, -0.56f};
const Box kGunText = {-0.33f, -0.48f, 0.6f, -0.35f};
const Box kTopPanel = {-0.45f, -1.0f, 0.45f, -0.75f};
// The score's digits on the HUD panel.
const Box kHudScore = {0.29f, 0.88f, 0.48f, 0.97f};
// The strip of cards on the ships and guns pages, where each card carries its price.
const Box kCardStrip = {-0.375f, -0.75f, 0.44f, -0.33f};
// The cockpit's resources counter beside the pilot's photo.
const Box kResources = {-0.67f, -0.77f, -0.45f, -0.70f};

// Light green pixels (the pilot panel's text colour, drawn adding onto the panel) in a box.
int green_text_pixels(const d3d9::Picture& picture, const Box& box) {
    int n = 0;
    for (int y = box.y0(); y < box.y1(); ++y)
        for (int x = box.x0(); x < box.x1(); ++x) {
            const play::Rgb c = play::rgb_at(picture, x, y);
            n += c.g > 150 && c.g > c.r + 40 && c.g > c.b + 40;
        }
    return n;
}

// Amber pixels (the cockpit's price labels) in a box.
int amber_pixels(const d3d9::Picture& picture, const Box& box) {
    int n = 0;
    for (int y = box.y0(); y < box.y1(); ++y)
        for (int x = box.x0(); x < box.x1(); ++x) {
            const play::Rgb c = play::rgb_at(picture, x, y);
            n += c.r > 170 && c.g > 120 && c.b < 110 && c.r - c.b > 90;
        }
    return n;
}

// Pixels brighter than the dark pictures behind the menus' texts.
int bright_pixels(const d3d9::Picture& picture) {
    int n = 0;
    for (DWORD p : picture.pixels) n += ((p >> 16) & 0xFF) + ((p >> 8) & 0xFF) + (p & 0xFF) > 450;
    return n;
}

int brightness(const d3d9::Picture& picture) {
    const play::Rgb mean =
        play::mean_rgb(picture, 0, 0, static_cast<int>(picture.width), static_cast<int>(picture.height));
    return mean.r + mean.g + mean.b;
}

// A file of the game's folder by the game's own path ("pilotos" and "Pilotos" are one folder).
bool game_file_exists(const std::string& path) { return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

// ---- the steps ------------------------------------------------------------------------------------
d3d9::Picture before;

// UPGRADE on a ship or gun the pilot cannot pay for: the cockpit refuses it by changing nothing
// but playing the button's sound. The picture before the press and the sounds played by then are
// what the refusal is held against.
d3d9::Picture before_upgrade;
u32 sounds_before_upgrade = 0;
void press_upgrade() {
    before_upgrade = play::picture();
    sounds_before_upgrade = sound_manager.play_count;
    click_cockpit(0.63277f, 0.6068f);
}
// The refusal as a player meets it: the button's sound, and a strip whose browsed card still
// shows its price a moment later, with the resources still at nothing. (The pointer crosses the
// strip on its way to UPGRADE, so the strip itself is not held against its earlier picture.)
Step refusal_step(const char* name, const char* picture) {
    return {.name = name,
            .until = [] { return sound_manager.play_count > sounds_before_upgrade; },
            .within = 3,
            .check = [picture] {
                play::save_picture(play::picture(), picture);
                const d3d9::Picture now = play::picture();
                EXPECT_GE(amber_pixels(now, kCardStrip), amber_pixels(before_upgrade, kCardStrip) * 3 / 4)
                    << "the price is still on the card";
                // The panels are still fading in; a digit that changed would move far more than that.
                EXPECT_LT(play::changed_pixels(before_upgrade, now, kResources.x0(), kResources.y0(), kResources.x1(),
                                               kResources.y1(), 80),
                          10)
                    << "the resources did not move";
            }};
}
int empty_field_green = 0;

void add_start_steps(std::vector<Step>& steps) {
    steps.push_back({.name = "the start screen shows its picture",
                     .until = [] { return play::frame() >= 10; },
                     .within = 20,
                     .check = [] {
                         EXPECT_GT(brightness(play::picture()), 60) << "a black start screen";
                         play::save_picture(play::picture(), "01-start");
                     }});
    steps.push_back({.name = "the main menu opens its bar of buttons",
                     .until = main_menu_idle,
                     .within = frames(3.0f + kScreenChange),
                     .check = [] { play::save_picture(play::picture(), "02-main-menu"); }});
}

void add_pilot_steps(std::vector<Step>& steps) {
    steps.push_back({.name = "the pilots button opens the pilot panel",
                     .act = [] { click_menu_button(1); },
                     .until = [] { return pilot_panel_open && pilot_panel_fade >= 1.0f; },
                     .within = frames(6.0f),
                     .check = [] { play::save_picture(play::picture(), "03-pilot-panel"); }});
    // Wherever the caret stands, End and enough Backspaces empty the field.
    std::vector<UINT> keys = {VK_END};
    keys.insert(keys.end(), 21, VK_BACK);
    press_each(steps, "the name field is emptied", keys);
    steps.push_back({.name = "the name field is empty",
                     .until = [] { return pilot_name_field.text[0] == 0; },
                     .check = [] { empty_field_green = green_text_pixels(play::picture(), kNameField); }});
    type_each(steps, "a new name is typed", kPilot);
    steps.push_back({.name = "the typed name is in the field",
                     .until = [] { return std::strcmp(pilot_name_field.text, kPilot) == 0; },
                     .within = 5,
                     .check = [] {
                         EXPECT_TRUE(new_enabled) << "a name no pilot has";
                         play::save_picture(play::picture(), "04-name-typed");
                     }});
    steps.push_back({.name = "the typed name is drawn in the field",
                     .check = [] {
                         EXPECT_GT(green_text_pixels(play::picture(), kNameField), empty_field_green + 30);
                     }});
    steps.push_back({.name = "NEW makes the pilot's file and lists it",
                     .act = click_pilot_new,
                     .until = [] { return game_file_exists(std::string(".\\pilotos\\") + kPilot + ".pil"); },
                     .within = 10,
                     .check = [] {
                         bool listed = false;
                         for (int i = 0; i < pilot_list.count; ++i)
                             listed |= std::strcmp(pilot_list.items[i], kPilot) == 0;
                         EXPECT_TRUE(listed);
                         EXPECT_FALSE(new_enabled) << "the name is a pilot's now";
                         EXPECT_TRUE(ok_enabled);
                     }});
    steps.push_back({.name = "OK goes to the cockpit with the new pilot",
                     .act = click_pilot_ok,
                     .until = [] { return get_current_screen() == SCREEN_COCKPIT; },
                     .within = frames(kScreenChange),
                     .check = [] {
                         EXPECT_STREQ(pilot_file_path, (std::string(".\\pilotos\\") + kPilot + ".pil").c_str());
                     }});
}

void add_cockpit_steps(std::vector<Step>& steps) {
    steps.push_back({.name = "the cockpit shows the new pilot's profile",
                     .until = cockpit_shown,
                     .within = frames(kScreenChange),
                     .check = [] {
                         play::save_picture(play::picture(), "05-cockpit");
                         EXPECT_EQ(pilot_profile.get_credits(), 0u) << "a fresh pilot has no resources";
                         EXPECT_STREQ(pilot_profile.pilot_name.text, "VERA");
                         before = play::picture();
                     }});
    steps.push_back({.name = "the SHIPS tab shows the ships page",
                     .act = [] { click_cockpit(-1.7386f, 0.704f); },
                     .until = [] { return cockpit_page == PAGE_SHIPS; },
                     .within = 5});
    // The strip's third card, where the ships no pilot owns at first begin.
    steps.push_back({.name = "a ship that is not owned is browsed",
                     .act = [] { play::click_at(0.2f, 0.5f); },
                     .until = [] { return pilot_profile.get_browsed_ship() == 2; },
                     .within = 5,
                     .check = [] {
                         EXPECT_FALSE(pilot_profile.owns_ship(2));
                         EXPECT_EQ(pilot_profile.get_current_ship(), 0u) << "browsing selects only what is owned";
                     }});
    steps.push_back({.name = "the browsed ship's text is drawn",
                     .check = [] {
                         play::save_picture(play::picture(), "06-ships-page");
                         EXPECT_GT(kShipText.changed(before, play::picture()), 100);
                     }});
    steps.push_back({.name = "the ships' prices are shown",
                     .check = [] { EXPECT_GT(amber_pixels(play::picture(), kCardStrip), 15); }});
    steps.push_back({.name = "UPGRADE of the ship is refused: no resources",
                     .act = [] { press_upgrade(); },
                     .check = [] {
                         EXPECT_FALSE(pilot_profile.owns_ship(2));
                         EXPECT_EQ(pilot_profile.get_credits(), 0u);
                     }});
    steps.push_back(refusal_step("the ship's refusal is shown", "06-ships-refused"));
    steps.push_back({.name = "the GUNS tab shows the guns page",
                     .act = [] {
                         before = play::picture();
                         click_cockpit(-1.31168f, 0.704f);
                     },
                     .until = [] { return cockpit_page == PAGE_GUNS; },
                     .within = 5});
    steps.push_back({.name = "the title steps to the next gun category",
                     .act = [] { click_cockpit(0.07466f, 1.362f); },
                     .until = [] { return gun_category == GUN_ADVANCED; },
                     .within = 5});
    // The strip's second card: the guns after the first are not owned at first.
    steps.push_back({.name = "a gun that is not owned is browsed",
                     .act = [] { play::click_at(-0.2f, cockpit_y(1.13366f)); },
                     .until = [] { return pilot_profile.get_browsed_gun(GUN_ADVANCED) == 1; },
                     .within = 5,
                     .check = [] {
                         EXPECT_FALSE(pilot_profile.owns_gun(GUN_ADVANCED, 1));
                         EXPECT_EQ(pilot_profile.get_current_gun(GUN_ADVANCED), 0u);
                     }});
    steps.push_back({.name = "the browsed gun's text is drawn",
                     .check = [] {
                         play::save_picture(play::picture(), "07-guns-page");
                         EXPECT_GT(kGunText.changed(before, play::picture()), 100);
                     }});
    steps.push_back({.name = "the guns' prices are shown",
                     .check = [] { EXPECT_GT(amber_pixels(play::picture(), kCardStrip), 15); }});
    steps.push_back({.name = "UPGRADE of the gun is refused: no resources",
                     .act = [] { press_upgrade(); },
                     .check = [] {
                         EXPECT_FALSE(pilot_profile.owns_gun(GUN_ADVANCED, 1));
                         EXPECT_EQ(pilot_profile.get_credits(), 0u);
                     }});
    steps.push_back(refusal_step("the gun's refusal is shown", "07-guns-refused"));
    steps.push_back({.name = "the top panel unfolds under the pointer",
                     .act = [] {
                         before = play::picture();
                         point_at_top_panel();
                     },
                     .until = [] { return top_panel_state.swing < 20.0f; },
                     .within = frames(4.0f),
                     .check = [] { play::save_picture(play::picture(), "08-top-panel"); }});
    steps.push_back({.name = "the unfolded top panel is drawn",
                     .check = [] { EXPECT_GT(kTopPanel.changed(before, play::picture()), 500); }});
    steps.push_back({.name = "START on the top panel starts the game",
                     .act = click_start,
                     .until = [] { return get_current_screen() == SCREEN_GAME || game_running(); },
                     .within = 5});
}

// The player's shots alive now, by serial.
std::vector<u32> player_shot_serials() {
    std::vector<u32> serials;
    for (const auto& [pool, size] : {std::pair{player_shot_pool, 200}, {extreme_shot_pool, 10}})
        for (int i = 0; i < size; ++i)
            if (pool[i].state == OBJECT_ACTIVE) serials.push_back(pool[i].serial);
    return serials;
}

std::vector<u32> shots_before;
d3d9::Picture before_firing;
f32 ship_x = 0;

int new_shots() {
    int n = 0;
    for (u32 serial : player_shot_serials())
        n += std::find(shots_before.begin(), shots_before.end(), serial) == shots_before.end();
    return n;
}

// Where the game camera draws a point of the level: the level's view and the game's projection,
// with the scroll added to z as the renderer adds it to every object.
bool project(const f32 position[3], play::Pixel* out) {
    D3DXMATRIX view, projection;
    std::memcpy(&view, level.main_view, sizeof view);
    D3DXMatrixPerspectiveFovLH(&projection, camera_fov, 1.33333f, 0.09f, 10.0f);
    const D3DXVECTOR4 p(position[0], position[1], position[2] + view_z, 1.0f);
    D3DXVECTOR4 v, c;
    D3DXVec4Transform(&v, &p, &view);
    D3DXVec4Transform(&c, &v, &projection);
    if (c.w <= 0.0f) return false;
    out->x = static_cast<int>((c.x / c.w + 1.0f) * 0.5f * static_cast<f32>(window_size.width));
    out->y = static_cast<int>((1.0f - c.y / c.w) * 0.5f * static_cast<f32>(window_size.height));
    return out->x >= 0 && out->y >= 0 && out->x < static_cast<int>(window_size.width) &&
           out->y < static_cast<int>(window_size.height);
}

// The pixels at each new shot on screen that changed strongly since the frame before its gun
// fired (the sea's ripples and its scroll stay under the tolerance), and as much in three boxes
// of the same size beside the shot: left and right of it on the same rows, and mirrored about
// the screen's centre. The middle of those three is what the scene changes by itself there.
// Shots fly up the screen and beams reach up from the ship, which hides their foot: the box
// stands on the shot's point and rises ahead of it.
struct ShotPixels {
    int shots = 0, at_shots = 0, beside = 0;
};
ShotPixels new_shot_pixels() {
    ShotPixels n;
    const d3d9::Picture& now = play::picture();
    const int w = static_cast<int>(window_size.width), h = static_cast<int>(window_size.height);
    auto changed = [&](int x, int y) {
        return play::changed_pixels(before_firing, now, x - 7, y - 40, x + 8, y + 6, 80);
    };
    for (const auto& [pool, size] : {std::pair{player_shot_pool, 200}, {extreme_shot_pool, 10}})
        for (int i = 0; i < size; ++i) {
            play::Pixel p;
            if (pool[i].state != OBJECT_ACTIVE || !project(pool[i].transform.position, &p) ||
                std::find(shots_before.begin(), shots_before.end(), pool[i].serial) != shots_before.end())
                continue;
            ++n.shots;
            n.at_shots += changed(p.x, p.y);
            int beside[3] = {changed(p.x - 80, p.y), changed(p.x + 80, p.y), changed(w - p.x, h - p.y)};
            std::sort(beside, beside + 3);
            n.beside += beside[1];
        }
    return n;
}

struct Gun {
    const char* category;
    BYTE key;  // the pilot's binding in a fresh profile
};
constexpr Gun kGuns[] = {{"frontal", DIK_LCONTROL}, {"advanced", DIK_LSHIFT}, {"special", DIK_Z}, {"extreme", DIK_X}};

void add_level_steps(std::vector<Step>& steps) {
    steps.push_back({.name = "the level begins with the take-off",
                     .until = [] { return game_running() && game_time > 2.0f; },
                     .within = frames(kScreenChange + 5.0f),
                     .check = [] {
                         EXPECT_GT(brightness(play::picture()), 60);
                         play::save_picture(play::picture(), "09-takeoff");
                     }});
    steps.push_back({.name = "the take-off hands the ship to the player",
                     .until = in_gameplay,
                     .within = frames(20.0f),
                     .check = [] { play::save_picture(play::picture(), "10-level"); }});
    for (auto [name, key, sign] :
         {std::tuple{"the ship flies right", DIK_RIGHT, 1.0f}, {"the ship flies left", DIK_LEFT, -1.0f}})
        steps.push_back({.name = name,
                         .act = [key] {
                             ship_x = main_ship->transform.position[0];
                             input_testing::dik_down(key);
                         },
                         .until = [sign] { return (main_ship->transform.position[0] - ship_x) * sign > 0.1f; },
                         .within = frames(3.0f),
                         .check = [key] { input_testing::dik_up(key); }});
    for (const Gun& gun : kGuns) {
        const std::string category = gun.category;
        steps.push_back({.name = "the " + category + " gun fires",
                         .act = [key = gun.key] {
                             shots_before = player_shot_serials();
                             before_firing = play::picture();
                             input_testing::dik_down(key);
                         },
                         .until = [] { return new_shots() > 0; },
                         .within = frames(2.0f)});
        // A few frames on, the shots have left the ship.
        steps.push_back({.name = "the " + category + " gun's shots are drawn",
                         .until = [start = 0]() mutable {
                             if (!start) start = play::frame();
                             return play::frame() - start >= 4;
                         },
                         .within = 5,
                         .check = [category] {
                             play::save_picture(play::picture(), "11-" + category + "-gun");
                             const ShotPixels n = new_shot_pixels();
                             EXPECT_GT(n.shots, 0) << category;
                             EXPECT_GT(n.at_shots, 2 * n.beside + 20) << category << ": " << n.shots << " shots";
                         }});
        steps.push_back(
            {.name = "the " + category + " gun is let go", .act = [key = gun.key] { input_testing::dik_up(key); }});
    }
    steps.push_back({.name = "a target is destroyed and the score rises",
                     .act = [] {
                         before = play::picture();
                         input_testing::dik_down(DIK_LCONTROL);
                     },
                     .until = [] { return player_scores[0] > 0.0f; },
                     .within = frames(90.0f),
                     .check = [] { input_testing::dik_up(DIK_LCONTROL); }});
    // The HUD counts up towards the score.
    steps.push_back({.name = "the HUD shows the higher score",
                     .until = [] { return kHudScore.changed(before, play::picture()) > 10; },
                     .within = frames(2.0f),
                     .check = [] { play::save_picture(play::picture(), "12-score"); }});
    steps.push_back({.name = "Esc pauses the game",
                     .act = [] {
                         before = play::picture();
                         input_testing::press_key(VK_ESCAPE);
                     },
                     .until = [] { return game_paused && pause_fade >= 1.0f; },
                     .within = frames(2.0f),
                     .check = [] {
                         play::save_picture(play::picture(), "12-pause");
                         const Box menu = {-0.3f, -0.4f, 0.3f, 0.2f};
                         EXPECT_GT(menu.changed(before, play::picture()), 2000) << "the pause menu is drawn";
                     }});
    steps.push_back({.name = "CONTINUE goes on with the game",
                     .act = [] { input_testing::press_key(VK_RETURN); },
                     .until = [] { return !game_paused && pause_fade <= 0.0f; },
                     .within = frames(2.0f),
                     .check = [] { EXPECT_TRUE(game_running()); }});
    steps.push_back({.name = "the level ends, or the ship dies",
                     .until = [] { return !game_running(); },
                     .within = frames(3.5f * 60.0f),
                     .check = [] { play::save_picture(play::picture(), "13-level-end"); }});
    steps.push_back({.name = "the scores screen shows the game's entry",
                     .until = for_frames(scores_running, 5),
                     .within = frames(kScreenChange),
                     .check = [] {
                         play::save_picture(play::picture(), "14-scores");
                         ASSERT_GE(highlighted_score, 0);
                         ASSERT_LT(highlighted_score, kScoreRows);
                         const ScoreEntry& entry = score_tables[0].entries[highlighted_score];
                         EXPECT_STREQ(entry.pilot_name, "VERA");
                         EXPECT_GT(entry.total_score, 0u);
                         EXPECT_TRUE(game_file_exists(".\\pilotos\\single.pqz"));
                         // The entry's row is drawn in the highlight's yellow green, the name first.
                         const f32 v = static_cast<f32>(highlighted_score) * 0.14407f - 0.61541f;
                         const Box name = {-0.7433f, v, -0.2f, v + 0.1f};
                         int lit = 0;
                         for (int y = name.y0(); y < name.y1(); ++y)
                             for (int x = name.x0(); x < name.x1(); ++x) {
                                 const play::Rgb c = play::rgb_at(play::picture(), x, y);
                                 lit += c.r > 170 && c.g > 190 && c.b < 140;
                             }
                         EXPECT_GT(lit, 15) << "the new entry's name, highlighted";
                     }});
    steps.push_back({.name = "the scores screen is drawn over its background",
                     .check = [] { EXPECT_GT(brightness(play::picture()), 60); }});
    steps.push_back({.name = "Esc leaves the scores for the cockpit",
                     .act = [] { input_testing::press_key(VK_ESCAPE); },
                     .until = cockpit_shown,
                     .within = frames(kScreenChange)});
    steps.push_back({.name = "Esc leaves the cockpit for the main menu",
                     .act = [] { input_testing::press_key(VK_ESCAPE); },
                     .until = main_menu_idle,
                     .within = frames(kScreenChange)});
}

void add_scores_from_menu_steps(std::vector<Step>& steps) {
    steps.push_back({.name = "the scores button shows the scores",
                     .act = [] { click_menu_button(3); },
                     .until = for_frames(scores_running, 5),
                     .within = frames(kScreenChange),
                     .check = [] {
                         play::save_picture(play::picture(), "scores");
                         EXPECT_EQ(scores_from_game, 0);
                         EXPECT_GT(brightness(play::picture()), 60) << "the scores' background and title";
                     }});
    steps.push_back({.name = "Esc leaves the scores for the main menu",
                     .act = [] { input_testing::press_key(VK_ESCAPE); },
                     .until = main_menu_idle,
                     .within = frames(kScreenChange)});
}

void add_ending_steps(std::vector<Step>& steps, const std::string& prefix) {
    steps.push_back({.name = "the credits button shows the credits",
                     .act = [] { click_menu_button(4); },
                     .until = for_frames(credits_running, 5),
                     .within = frames(kScreenChange),
                     .check = [prefix] { play::save_picture(play::picture(), prefix + "credits"); }});
    steps.push_back({.name = "the credits picture is drawn with its text",
                     .check = [] { EXPECT_GT(bright_pixels(play::picture()), 2000); }});
    steps.push_back({.name = "Esc leaves the credits for the main menu",
                     .act = [] { input_testing::press_key(VK_ESCAPE); },
                     .until = main_menu_idle,
                     .within = frames(kScreenChange)});
    steps.push_back({.name = "the exit button leads to the end screen",
                     .act = [] { click_menu_button(5); },
                     .until = for_frames(end_screen_running, 5),
                     .within = frames(kScreenChange),
                     .check = [prefix] {
                         play::save_picture(play::picture(), prefix + "end");
                         EXPECT_GT(brightness(play::picture()), 15) << "the end screen's dark picture";
                     }});
}

// Runs the steps, with those of kWaitingOn marked, and reports what did not pass.
void play_steps(std::vector<Step> steps, const char* folder) {
    for (Step& step : steps)
        for (auto [name, what] : kWaitingOn)
            if (step.name == name) step.waits_on = what;
    // Dynamic lights off: what then changes around a shot is the shot itself, not the light it casts.
    const play::Run run =
        play::run_program({.dynamic_lights = false, .frame_seconds = kFrameSeconds, .folder = folder}, steps);
    EXPECT_EQ(run.failure, "");
    EXPECT_EQ(run.exit_code, 0) << "the end screen ends the program with 0";
    std::string pending;
    for (const std::string& p : run.pending) pending += "\n  " + p;
    if (!pending.empty()) GTEST_SKIP() << "steps that wait on other work:" << pending;
}

TEST(PlayThrough, FromTheStartScreenThroughAGameToTheEnd) {
    std::vector<Step> steps;
    add_start_steps(steps);
    add_pilot_steps(steps);
    add_cockpit_steps(steps);
    add_level_steps(steps);
    add_ending_steps(steps, "15-");
    play_steps(std::move(steps), "play_through");
}

// The screens around the game, in a run of their own: the scores from the main menu, the credits
// and the end screen.
TEST(PlayThrough, TheMenusLeadToTheScoresTheCreditsAndTheEnd) {
    std::vector<Step> steps;
    add_start_steps(steps);
    add_scores_from_menu_steps(steps);
    add_ending_steps(steps, "menus-");
    play_steps(std::move(steps), "menus_round");
}

}  // namespace
