// Small text and path functions shared by the whole program. The formatting functions return
// static buffers that the next call of the same function overwrites.
#pragma once

#include "platform/types.h"

const char* format_uint(u32 value);
const char* format_int(i32 value);
// a then b, cut to 255 characters in all.
const char* concat_text(const char* a, const char* b);
// The 4095-character text builder: null empties it, any other text is appended.
const char* append_text(const char* s);

// Index of the first `c` at or after `from`; -1 when none, when `from` is past the end, or s is null.
int find_char(const char* s, int from, char c);
char* lowercase_text(char* s);
int get_text_length(const char* s);
bool copy_text(char* destination, const char* source);
// Copies at most size - 1 characters and always terminates.
bool copy_text_bounded(char* destination, const char* source, int size);
// Only the first 255 characters of each text count.
bool equals_ignore_case(const char* a, const char* b);
int count_occurrences(const char* text, const char* pattern);

// Splits at the last '\' and the last '.'. Each output is optional (null) and bounded by its
// size; false only when `path` is null.
bool split_path(const char* path, char* title, int title_size, char* extension, int extension_size, char* folder,
                int folder_size);

// A name ending in "_QL" and one hex digit is cut before the '_' and the digit returned as a
// mask of quality levels (bit q - 1 for level q); any other name is left and gives 15.
u32 parse_quality_suffix(char* name);
