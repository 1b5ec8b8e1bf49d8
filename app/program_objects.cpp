// The program-wide objects, built here in one translation unit so that their order is the one
// written below; they are destroyed in the reverse order after the entry point returns.
// No constructor touches a device: they only set up empty state.
#include "platform/input_manager.h"
#include "platform/main_window.h"

InputManager input_manager(&main_window);
