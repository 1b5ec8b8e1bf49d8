#include <gtest/gtest.h>

#include "platform/input_manager.h"
#include "platform/main_window.h"
#include "platform/sound_manager.h"

// The program-wide objects are destroyed after the test's main returns, in the reverse order of
// their construction: what a fault there does shows in the sanitizer build as this program's exit.
namespace {

// A game or a binding capture that is left without its unload keeps the input manager's devices
// and the sound manager's voices open until the process ends; their destructors then release them
// into the layers below, which must still stand.
TEST(ProgramObjects, ManagersLeftOpenReleaseTheirDevicesAtExit) {
    ASSERT_TRUE(create_main_window(nullptr, 320, 240, 32, false));
    ASSERT_TRUE(input_manager.init(true, true, true));
    EXPECT_NE(input_manager.keyboard_device, nullptr);
    EXPECT_NE(input_manager.mouse_device, nullptr);
    sound_manager.init(main_window.hwnd, true, true);
}

}  // namespace
