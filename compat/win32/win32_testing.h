// Layer-specific controls for tests; game code never includes this.
#pragma once

#include <cstddef>

namespace win32_testing {

// Folder listings opened by FindFirstFileA and not yet closed by FindClose.
std::size_t open_find_handles();

}  // namespace win32_testing
