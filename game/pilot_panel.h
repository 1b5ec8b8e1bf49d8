// The pilot panel of the main menu: the typed name, the sorted list of pilot files and the NEW,
// DELETE and OK buttons that create a pilot, delete one and hand the chosen one to the cockpit.
#pragma once

#include "game/menu_widgets.h"
#include "platform/types.h"

struct MenuSwingState;

extern TextField pilot_name_field;
extern MenuSwingState pilot_panel_state;
extern f32 pilot_slide_goal;  // the goal the slide spring follows; 2.1 is out of view
extern f32 pilot_panel_fade;
extern bool new_enabled;
extern bool delete_enabled;
extern bool ok_enabled;

// False when the screen's resources lack "frame_piloto" or it has fewer than the two parts the
// panel drives; the main menu's load then fails.
bool init_pilot_panel();
void update_pilot_panel(f32 dt);
// Selects the listed pilot whose name equals the typed one without regard to case: pilot files
// differ only by name, and names differing only in case are one file.
void select_typed_pilot();
void select_listed_pilot(i32 index);
// NEW: refused (nothing written) for a name that cannot be a file name or that names a listed
// pilot; a file that cannot be written is logged and leaves the list as it was.
void create_pilot();
// DELETE: refused for a name that cannot be a file name; a file that cannot be deleted changes
// nothing.
void delete_pilot();
// OK: pilot_file_path := the typed pilot's file; false (nothing set) when the name is refused.
bool choose_typed_pilot();
// ".\pilotos\" + the escaped name + ".pil"; false when the name cannot be escaped.
bool make_pilot_file_path(const char* name, char* path, u32 size);
