#include <cstddef>
#include <cstdio>

#include "compat/crt/rand.h"
#include "compat/win32/windows.h"
#include "platform/text.h"
#include "plugin_api/scene_records.h"

namespace {

u32 random_name_number() {
    u32 a = static_cast<u32>(crt::rand() % 255);
    u32 b = static_cast<u32>(crt::rand() % 255);
    u32 c = static_cast<u32>(crt::rand() % 255);
    u32 d = static_cast<u32>(crt::rand() % 255);
    return ((a * 255 + b) * 257 + c) * 255 + d;
}

}  // namespace

void ResourceName::make_random() {
    // The second number starts at byte 8: over the first one's terminator when that one has
    // eight digits, so the name then reads as sixteen digits.
    std::snprintf(text, sizeof text, "%x", random_name_number());
    std::snprintf(text + 8, sizeof text - 8, "%x", random_name_number());
}

void ResourceName::set(const char* name) {
    if (IsBadStringPtrA(name, sizeof text)) return;
    copy_text_bounded(text, name, sizeof text);
}

bool ResourceName::equals(const char* name) const {
    if (IsBadStringPtrA(name, sizeof text)) return false;
    // Lower-casing keeps a text's length, so texts of different lengths never compare equal:
    // the registries' linear searches skip the full comparison for most records.
    size_t length = 0;
    while (length < sizeof text && text[length]) ++length;
    size_t other = 0;
    while (other <= length && name[other]) ++other;
    if (other != length) return false;
    return equals_ignore_case(text, name);
}
