// The menu screens' folders under "Menus": what each screen loads by name, one file a screen
// (the main menu with its pilot and options panels, the cockpit with its pages, and the start,
// scores, credits and end screens).
#pragma once

#include <string>
#include <vector>

#include "demo/demo_data.h"
#include "demo/demo_level.h"

namespace demo {

inline const std::string kMenus = "Menus";

// The common pieces of a menu screen: its loading picture, its background "fundo" (a gradient
// from `top` to `bottom` unless `background` is given), and for the screens with a pointer and
// music, the pointer object "mouse", its music and its sound.
void menu_screen(DemoWriter& w, const std::string& screen, u32 top, u32 bottom, u32 seed,
                 const std::vector<u8>& music, const content::Image* background = nullptr);

// The screens' full-screen pictures fill the view with the top-left 640 x 480 pixels of a
// 1024 x 512 texture: the picture laid out at 640 x 480 goes there.
inline constexpr u32 kLayoutWidth = 640, kLayoutHeight = 480;
content::Image full_screen_texture(const content::Image& layout);


// A frame of `count` flat quad parts side by side, all of one material.
std::vector<PartShape> row_of_parts(u32 count, const std::string& material, f32 width = 0.3f);

void write_main_menu_folder(DemoWriter& w, const std::vector<u8>& music);      // "Principal"
void write_cockpit_folder(DemoWriter& w, const std::vector<u8>& music);        // "Cockpit"
void write_other_menu_folders(DemoWriter& w, const std::vector<u8>& music);    // "Inicio", "Fim", "Pontos", "Creditos"

// The names each folder's screen looks up (see demo_named_resources).
void add_main_menu_names(std::vector<NamedResource>& names);
void add_cockpit_names(std::vector<NamedResource>& names);
void add_other_menu_names(std::vector<NamedResource>& names);
void add_shared_level_names(std::vector<NamedResource>& names);  // "fases\\geral"
void add_level_names(std::vector<NamedResource>& names);         // "fases\\Fase1"

}  // namespace demo
