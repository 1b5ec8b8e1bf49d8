// Links the Win32 layer alone: code page 1252 text reaches UTF-8.
#include <string>

#include "compat/win32/codepage.h"

int main() { return win32::cp1252_to_utf8("Resolu\xE7\xE3o") == "Resolu\xC3\xA7\xC3\xA3o" ? 0 : 1; }
