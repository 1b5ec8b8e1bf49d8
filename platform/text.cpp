/*
 * Formats, joins, compares and splits 8-bit text. Formatting and joining write into static buffers
 * that all callers share without a lock, so a result has to be used or copied before the next call
 * of the same function. The bounded copies cut text that does not fit and still terminate it, and
 * the case-blind comparison is built on them.
 */
#include "platform/text.h"

#include <cstdio>
#include <cstring>

#include "compat/win32/windows.h"

namespace {
char uint_buffer[32];
char int_buffer[32];
char joined_buffer[256];
char builder[4096];
std::size_t builder_length = 0;
}  // namespace

const char* format_uint(u32 value) {
    std::snprintf(uint_buffer, sizeof uint_buffer, "%u", value);
    return uint_buffer;
}

const char* format_int(i32 value) {
    std::snprintf(int_buffer, sizeof int_buffer, "%d", value);
    return int_buffer;
}

// Null counts as empty text. An earlier result may be passed as a, which is then copied onto
// itself, but not as b, since writing a non-empty a would overwrite it before it is read.
const char* concat_text(const char* a, const char* b) {
    std::size_t used = 0;
    for (const char* p = a; p && *p && used < 255; ++p) joined_buffer[used++] = *p;
    for (const char* p = b; p && *p && used < 255; ++p) joined_buffer[used++] = *p;
    joined_buffer[used] = 0;
    return joined_buffer;
}

const char* append_text(const char* s) {
    if (!s) {
        builder_length = 0;
        builder[0] = 0;
        return builder;
    }
    while (*s && builder_length < sizeof builder - 1) builder[builder_length++] = *s++;
    builder[builder_length] = 0;
    return builder;
}

int find_char(const char* s, int from, char c) {
    if (!s || from < 0) return -1;
    int length = static_cast<int>(std::strlen(s));
    for (int i = from; i < length; ++i)
        if (s[i] == c) return i;
    return -1;
}

char* lowercase_text(char* s) { return CharLowerA(s); }

int get_text_length(const char* s) { return lstrlenA(s); }

bool copy_text(char* destination, const char* source) { return lstrcpyA(destination, source) != nullptr; }

// A null source copies as empty text. The result is true even when the text was cut or nothing
// could be written, so it does not tell a caller about truncation.
bool copy_text_bounded(char* destination, const char* source, int size) {
    if (!destination || size <= 0) return true;
    if (!source) source = "";
    int i = 0;
    for (; i < size - 1 && source[i]; ++i) destination[i] = source[i];
    destination[i] = 0;
    return true;
}

// Works on copies, so neither argument changes; null compares equal to empty text.
bool equals_ignore_case(const char* a, const char* b) {
    char left[256], right[256];
    copy_text_bounded(left, a, sizeof left);
    copy_text_bounded(right, b, sizeof right);
    lowercase_text(left);
    lowercase_text(right);
    return std::strcmp(left, right) == 0;
}

int count_occurrences(const char* text, const char* pattern) {
    if (!text || !pattern || !*text || !*pattern) return 0;
    std::size_t text_length = std::strlen(text), pattern_length = std::strlen(pattern);
    if (pattern_length > text_length) return 0;
    int count = 0;
    // Advancing by one counts overlapping matches: "aa" occurs 3 times in "aaaa".
    for (std::size_t i = 0; i + pattern_length <= text_length; ++i)
        if (std::memcmp(text + i, pattern, pattern_length) == 0) ++count;
    return count;
}

namespace {

void copy_range(char* out, int out_size, const char* from, const char* to) {
    if (!out || out_size <= 0) return;
    int n = 0;
    for (const char* p = from; p < to && n < out_size - 1; ++p) out[n++] = *p;
    out[n] = 0;
}

}  // namespace

bool split_path(const char* path, char* title, int title_size, char* extension, int extension_size, char* folder,
                int folder_size) {
    // The outputs are emptied first, so a part that the path lacks comes back as empty text.
    if (title && title_size > 0) title[0] = 0;
    if (extension && extension_size > 0) extension[0] = 0;
    if (folder && folder_size > 0) folder[0] = 0;
    if (!path) return false;
    const char* end = path + std::strlen(path);
    const char* dot = std::strrchr(path, '.');
    const char* slash = std::strrchr(path, '\\');
    // For "data\snd\boom.wav" the folder is "data\snd", the extension "wav" and the title "boom";
    // the separators are dropped.
    if (slash) copy_range(folder, folder_size, path, slash);
    if (dot) copy_range(extension, extension_size, dot + 1, end);
    const char* title_start = slash ? slash + 1 : path;
    const char* title_end = dot && dot > title_start ? dot : end;
    if (dot == title_start) title_end = dot;  // a name that starts with its only dot has no title
    copy_range(title, title_size, title_start, title_end);
    return true;
}

u32 parse_quality_suffix(char* name) {
    if (!name) return 15;
    std::size_t length = std::strlen(name);
    // Five characters is the least that leaves a name in front of the suffix.
    if (length < 5) return 15;
    char* suffix = name + length - 4;
    char digit = suffix[3];
    int value;
    if (digit >= '0' && digit <= '9') value = digit - '0';
    else if (digit >= 'A' && digit <= 'F') value = digit - 'A' + 10;
    else if (digit >= 'a' && digit <= 'f') value = digit - 'a' + 10;
    else return 15;
    // The checks all come before the cut, so a name that fails one is unchanged. "boom_QL5"
    // becomes "boom" and gives 5, binary 101, for levels 1 and 3.
    if (suffix[0] != '_' || (suffix[1] != 'Q' && suffix[1] != 'q') || (suffix[2] != 'L' && suffix[2] != 'l'))
        return 15;
    suffix[0] = 0;
    return static_cast<u32>(value);
}
