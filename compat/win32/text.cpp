// ANSI text calls over code page 1252.
#include <cstring>

#include "compat/win32/windows.h"

LPSTR CharLowerA(LPSTR text) {
    if (!text) return text;
    for (unsigned char* p = reinterpret_cast<unsigned char*>(text); *p; ++p) {
        unsigned char c = *p;
        if (c >= 'A' && c <= 'Z') *p = c + 32;
        else if (c >= 0xC0 && c <= 0xDE && c != 0xD7) *p = c + 32;
        else if (c == 0x8A || c == 0x8C || c == 0x8E) *p = c + 16;
        else if (c == 0x9F) *p = 0xFF;
    }
    return text;
}

int lstrlenA(LPCSTR text) { return text ? static_cast<int>(std::strlen(text)) : 0; }

LPSTR lstrcpyA(LPSTR destination, LPCSTR source) {
    if (!destination || !source) return nullptr;
    std::memmove(destination, source, std::strlen(source) + 1);
    return destination;
}

// Memory cannot be probed safely here; only a null pointer is reported as bad.
BOOL IsBadStringPtrA(LPCSTR text, UINT_PTR) { return text == nullptr; }

int MulDiv(int number, int numerator, int denominator) {
    if (denominator == 0) return -1;
    long long product = static_cast<long long>(number) * numerator;
    // Rounded half away from zero, as Windows does.
    long long half = (denominator > 0 ? denominator : -denominator) / 2;
    bool negative = (product < 0) != (denominator < 0);
    long long magnitude = (product < 0 ? -product : product) + half;
    long long result = magnitude / (denominator > 0 ? denominator : -denominator);
    return static_cast<int>(negative ? -result : result);
}
