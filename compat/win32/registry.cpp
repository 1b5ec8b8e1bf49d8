// The registry as one small text file of typed values under the configuration folder:
//
//   [HKEY_LOCAL_MACHINE\Software\Korvan\Beta]
//   "Resolução" = sz:"640x480"
//   "Tela cheia" = binary:01
//   "Qualidade" = dword:00000004
//
// Names and texts are UTF-8 in the file and code page 1252 in the program. Every change rewrites
// the whole file through a temporary file and a rename, so a crash never leaves half a file.
// Lines that cannot be read are skipped; the file changes only when a value is written, and never
// when the file exists but could not be read back first: that change fails instead.
#include <fcntl.h>
#include <strings.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <unordered_set>
#include <vector>

#include "compat/win32/codepage.h"
#include "compat/win32/sdl_bridge.h"
#include "compat/win32/windows.h"

namespace {

// Keeps no settings in memory between calls: each operation that looks up or changes a key or
// value parses the whole file into a Store, a map from full key path to that key's values, and a
// change is made there and written back by save_store. An open handle is a pointer to an OpenKey
// that holds just a path, and key_path joins a root or open handle with a subkey into such a path.
// Functions that write must look at the StoreRead status from load_store before they call
// save_store, because a failed read also gives an empty Store.
struct Value {
    std::string name;  // as first written, code page 1252
    DWORD type = REG_NONE;
    std::vector<BYTE> data;
};

// Orders both maps, so key paths and value names that differ only in letter case are one entry:
// "Software\Korvan" finds "SOFTWARE\KORVAN".
struct CaseLess {
    bool operator()(const std::string& a, const std::string& b) const { return strcasecmp(a.c_str(), b.c_str()) < 0; }
};

using Key = std::map<std::string, Value, CaseLess>;
using Store = std::map<std::string, Key, CaseLess>;

struct OpenKey {
    std::string path;
};
// The live handles, and the owner of their OpenKey objects until RegCloseKey. key_of searches this
// set before a handle is used as a pointer.
std::unordered_set<OpenKey*> open_keys;

std::string store_path() { return win32::config_folder() + "/registry"; }

// Empty for anything but the two supported roots, which key_path passes on as an invalid handle.
std::string root_name(HKEY root) {
    if (root == HKEY_LOCAL_MACHINE) return "HKEY_LOCAL_MACHINE";
    if (root == HKEY_CURRENT_USER) return "HKEY_CURRENT_USER";
    return {};
}

std::string hex_of(const std::vector<BYTE>& bytes) {
    static const char digits[] = "0123456789abcdef";
    std::string out;
    for (BYTE b : bytes) {
        out += digits[b >> 4];
        out += digits[b & 15];
    }
    return out;
}

// Two digits make one byte, so an odd length fails and an empty text gives no bytes and succeeds.
// After a failure *out may hold the bytes read so far.
bool bytes_of_hex(const std::string& text, std::vector<BYTE>* out) {
    if (text.size() % 2) return false;
    out->clear();
    for (std::size_t i = 0; i < text.size(); i += 2) {
        auto nibble = [](char c) -> int {
            if (c >= '0' && c <= '9') return c - '0';
            if (c >= 'a' && c <= 'f') return c - 'a' + 10;
            if (c >= 'A' && c <= 'F') return c - 'A' + 10;
            return -1;
        };
        int hi = nibble(text[i]), lo = nibble(text[i + 1]);
        if (hi < 0 || lo < 0) return false;
        out->push_back(static_cast<BYTE>(hi * 16 + lo));
    }
    return true;
}

// Escapes only the two characters that unquote treats specially: a"b becomes "a\"b", and one
// backslash becomes two.
std::string quote(const std::string& utf8) {
    std::string out = "\"";
    for (char c : utf8) {
        if (c == '"' || c == '\\') out += '\\';
        out += c;
    }
    return out + "\"";
}

// Reads a quoted text at `pos`; moves `pos` past it.
bool unquote(const std::string& line, std::size_t& pos, std::string* out) {
    if (pos >= line.size() || line[pos] != '"') return false;
    out->clear();
    for (++pos; pos < line.size(); ++pos) {
        char c = line[pos];
        // A backslash takes the next character literally, which keeps an escaped quote from ending
        // the text. As the last character of the line it stands for itself, and the text then
        // fails for want of a closing quote.
        if (c == '\\' && pos + 1 < line.size()) {
            *out += line[++pos];
        } else if (c == '"') {
            ++pos;
            return true;
        } else {
            *out += c;
        }
    }
    return false;
}

// Picks the readable form only when parse_value can rebuild the same bytes from it; other data is
// written as hex with its type number.
std::string format_value(const Value& v) {
    std::string name = quote(win32::cp1252_to_utf8(v.name.c_str())) + " = ";
    if (v.type == REG_DWORD && v.data.size() == 4) {
        char text[16];
        // The data is little-endian: bytes 04 00 00 00 give d = 4, written as 00000004. The cast
        // keeps a top byte of 0x80 or more from being shifted into the sign bit of an int.
        DWORD d = v.data[0] | v.data[1] << 8 | v.data[2] << 16 | static_cast<DWORD>(v.data[3]) << 24;
        std::snprintf(text, sizeof text, "%08x", d);
        return name + "dword:" + text;
    }
    // The sz form drops the terminator and parse_value puts one back, so it fits only data with a
    // single zero, at the very end. A string stored without its terminator, or with a zero inside,
    // takes the hex form below.
    if (v.type == REG_SZ && !v.data.empty() && v.data.back() == 0 &&
        std::memchr(v.data.data(), 0, v.data.size() - 1) == nullptr) {
        std::string text(reinterpret_cast<const char*>(v.data.data()));
        return name + "sz:" + quote(win32::cp1252_to_utf8(text.c_str()));
    }
    if (v.type == REG_BINARY) return name + "binary:" + hex_of(v.data);
    return name + "type" + std::to_string(v.type) + ":" + hex_of(v.data);
}

// On false *v may be partly filled; load_store then drops it along with the line.
bool parse_value(const std::string& line, Value* v) {
    std::size_t pos = 0;
    std::string name;
    if (!unquote(line, pos, &name)) return false;
    // The search starts after the closing quote, so an equals sign inside the name is not taken
    // for the separator.
    std::size_t eq = line.find('=', pos);
    if (eq == std::string::npos) return false;
    pos = line.find_first_not_of(' ', eq + 1);
    if (pos == std::string::npos) return false;
    std::size_t colon = line.find(':', pos);
    if (colon == std::string::npos) return false;
    std::string type = line.substr(pos, colon - pos);
    std::string rest = line.substr(colon + 1);
    v->name = win32::utf8_to_cp1252(name.c_str());
    if (type == "dword") {
        // Eight digits make exactly four bytes, which the indexing below relies on. 00000004 reads
        // as 00 00 00 04 and is stored reversed, as 04 00 00 00.
        if (rest.size() != 8) return false;
        std::vector<BYTE> be;
        if (!bytes_of_hex(rest, &be)) return false;
        v->type = REG_DWORD;
        v->data = {be[3], be[2], be[1], be[0]};
        return true;
    }
    if (type == "sz") {
        std::size_t p = 0;
        std::string text;
        if (!unquote(rest, p, &text)) return false;
        std::string cp = win32::utf8_to_cp1252(text.c_str());
        v->type = REG_SZ;
        v->data.assign(cp.begin(), cp.end());
        v->data.push_back(0);
        return true;
    }
    if (type == "binary") {
        v->type = REG_BINARY;
        return bytes_of_hex(rest, &v->data);
    }
    // The counterpart of the fallback in format_value: type4:0102 comes back as type 4 with two
    // bytes.
    if (type.rfind("type", 0) == 0) {
        v->type = static_cast<DWORD>(std::strtoul(type.c_str() + 4, nullptr, 10));
        return bytes_of_hex(rest, &v->data);
    }
    return false;
}

// How a reload of the store went. Only an absent file is an empty store: a file that exists
// but cannot be opened or read (permissions, too many open files, a read error) holds settings
// that a write of what was read would destroy.
enum class StoreRead { loaded, absent, failed };

// Appends to *text, so the caller passes it empty. The status is set on each return, and after a
// failed read *text may hold the part that was read.
bool read_whole_file(const std::string& path, std::string* text, StoreRead* status) {
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        *status = errno == ENOENT ? StoreRead::absent : StoreRead::failed;
        return false;
    }
    char buffer[4096];
    for (;;) {
        ssize_t got = ::read(fd, buffer, sizeof buffer);
        // A signal that interrupts the read is no error; the same read is tried again.
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) {
            ::close(fd);
            *status = StoreRead::failed;
            return false;
        }
        if (got == 0) break;
        text->append(buffer, static_cast<std::size_t>(got));
    }
    ::close(fd);
    *status = StoreRead::loaded;
    return true;
}

// Callers that only look things up may leave out status_out; to them an unreadable file looks like
// an empty store.
Store load_store(StoreRead* status_out = nullptr) {
    Store store;
    std::string text;
    StoreRead status = StoreRead::absent;
    bool loaded = read_whole_file(store_path(), &text, &status);
    if (status_out) *status_out = status;
    if (!loaded) return store;
    std::istringstream in(text);
    std::string line;
    Key* current = nullptr;
    while (std::getline(in, line)) {
        // Accepts a file saved with CRLF line ends.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.empty() || line[0] == '#') continue;
        if (line[0] == '[') {
            std::size_t close = line.rfind(']');
            // A heading with no closing bracket or with nothing inside ("[]" has close = 1) names
            // no key. Clearing current skips the values below it, which would otherwise land in
            // the previous key.
            if (close == std::string::npos || close < 2) {
                current = nullptr;
                continue;
            }
            // Adds the key even if no values follow, and a repeated heading continues the same
            // key. The pointer stays valid because a std::map does not move its elements on
            // insertion.
            current = &store[win32::utf8_to_cp1252(line.substr(1, close - 1).c_str())];
            continue;
        }
        Value v;
        // When a name occurs twice under a key, the later line wins.
        if (current && parse_value(line, &v)) (*current)[v.name] = std::move(v);
    }
    return store;
}

// Creates each level in turn: for /a/b/c it tries /a, /a/b and /a/b/c. Starting the search at pos
// + 1 steps over the leading slash, and a level that already exists is no failure.
bool make_folders(const std::string& folder) {
    std::string partial;
    std::size_t pos = 0;
    while (pos != std::string::npos) {
        pos = folder.find('/', pos + 1);
        partial = folder.substr(0, pos);
        if (partial.empty()) continue;
        if (::mkdir(partial.c_str(), 0700) != 0 && errno != EEXIST) return false;
    }
    return true;
}

bool save_store(const Store& store) {
    std::string folder = win32::config_folder();
    if (!make_folders(folder)) return false;
    std::ostringstream out;
    out << "# Korvan settings, written by the game. One value per line: \"name\" = type:data\n";
    for (const auto& [path, key] : store) {
        // The heading is written for a key without values too, so that a newly created key is
        // found by the next load.
        out << "[" << win32::cp1252_to_utf8(path.c_str()) << "]\n";
        for (const auto& [name, value] : key) out << format_value(value) << "\n";
    }
    std::string text = out.str();
    // Writers take turns on the folder's lock, so that the one temporary name is never written by
    // two at once: a save cut off by a crash leaves only that file, which the next save replaces.
    int folder_fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder_fd < 0) return false;
    int locked;
    while ((locked = ::flock(folder_fd, LOCK_EX)) != 0 && errno == EINTR) {
    }
    std::string temp = folder + "/registry.tmp";
    // Without the lock no file is opened, and the save fails with the old store untouched.
    int fd = locked == 0 ? ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600) : -1;
    bool ok = fd >= 0;
    if (ok) {
        // A short write counts as a failure, so a cut-off text is never renamed over the store.
        ok = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
        // The call stands before "&& ok" here and in the next line, so that it runs after an
        // earlier failure too and the descriptor is closed in every case.
        ok = ::fsync(fd) == 0 && ok;
        ok = ::close(fd) == 0 && ok;
        if (ok) ok = ::rename(temp.c_str(), store_path().c_str()) == 0;
        // The new name reaches the disk with the folder; the store is already in place either way.
        if (ok) ::fsync(folder_fd);
        if (!ok) ::unlink(temp.c_str());
    }
    ::close(folder_fd);  // and with it the lock
    return ok;
}

// Compares the pointer without following it, so a closed or made-up handle just gives null. So do
// the predefined roots, which key_path then tries by name.
OpenKey* key_of(HKEY handle) {
    auto* key = reinterpret_cast<OpenKey*>(handle);
    return open_keys.count(key) ? key : nullptr;
}

std::string key_path(HKEY root, LPCSTR subkey) {
    if (auto* parent = key_of(root)) return subkey && *subkey ? parent->path + "\\" + subkey : parent->path;
    std::string name = root_name(root);
    if (name.empty()) return {};
    return subkey && *subkey ? name + "\\" + subkey : name;
}

// Each open gets an OpenKey of its own, even for a path that is already open, and needs its own
// RegCloseKey.
HKEY hand_out(const std::string& path) {
    auto* key = new OpenKey{path};
    open_keys.insert(key);
    return reinterpret_cast<HKEY>(key);
}

}  // namespace

LONG RegCreateKeyExA(HKEY root, LPCSTR subkey, DWORD, LPSTR, DWORD, REGSAM, SECURITY_ATTRIBUTES*, HKEY* result,
                     DWORD* disposition) {
    if (!result) return ERROR_INVALID_PARAMETER;
    std::string path = key_path(root, subkey);
    if (path.empty()) return ERROR_INVALID_HANDLE;
    StoreRead status;
    Store store = load_store(&status);
    bool existed = store.count(path) != 0;
    if (!existed) {
        // A failed read makes every key look absent. Saving now would replace the unreadable file
        // with one that holds this key alone.
        if (status == StoreRead::failed) return ERROR_ACCESS_DENIED;
        store[path];
        if (!save_store(store)) return ERROR_ACCESS_DENIED;
    }
    if (disposition) *disposition = existed ? REG_OPENED_EXISTING_KEY : REG_CREATED_NEW_KEY;
    *result = hand_out(path);
    return ERROR_SUCCESS;
}

LONG RegOpenKeyExA(HKEY root, LPCSTR subkey, DWORD, REGSAM, HKEY* result) {
    if (!result) return ERROR_INVALID_PARAMETER;
    std::string path = key_path(root, subkey);
    if (path.empty()) return ERROR_INVALID_HANDLE;
    Store store = load_store();
    // Only a path with its own heading counts: after creating A\B, opening A still finds nothing.
    if (!store.count(path)) return ERROR_FILE_NOT_FOUND;
    *result = hand_out(path);
    return ERROR_SUCCESS;
}

LONG RegCloseKey(HKEY handle) {
    auto* key = key_of(handle);
    if (!key) return ERROR_INVALID_HANDLE;
    open_keys.erase(key);
    delete key;
    return ERROR_SUCCESS;
}

LONG RegSetValueExA(HKEY handle, LPCSTR name, DWORD, DWORD type, const BYTE* data, DWORD size) {
    auto* key = key_of(handle);
    if (!key) return ERROR_INVALID_HANDLE;
    // Null data is accepted with size 0 and stores an empty value.
    if (size && !data) return ERROR_INVALID_PARAMETER;
    StoreRead status;
    Store store = load_store(&status);
    if (status == StoreRead::failed) return ERROR_ACCESS_DENIED;
    Value v;
    v.name = name ? name : "";
    v.type = type;
    if (size) v.data.assign(data, data + size);
    // Replaces the whole Value, name included, so the file shows the spelling used in this call.
    // The key's heading is added again if the file no longer has it.
    store[key->path][v.name] = std::move(v);
    return save_store(store) ? ERROR_SUCCESS : ERROR_ACCESS_DENIED;
}

LONG RegQueryValueExA(HKEY handle, LPCSTR name, DWORD*, DWORD* type, BYTE* data, DWORD* size) {
    auto* key = key_of(handle);
    if (!key) return ERROR_INVALID_HANDLE;
    Store store = load_store();
    auto k = store.find(key->path);
    if (k == store.end()) return ERROR_FILE_NOT_FOUND;
    // A null name means the value with the empty name, as in RegSetValueExA and RegDeleteValueA.
    auto v = k->second.find(name ? name : "");
    if (v == k->second.end()) return ERROR_FILE_NOT_FOUND;
    const Value& value = v->second;
    if (type) *type = value.type;
    auto stored = static_cast<DWORD>(value.data.size());
    // With null data the call only reports type and size, so a caller can ask for the size first
    // and then allocate. A buffer that is too small gets the needed size and no bytes.
    if (data) {
        if (!size) return ERROR_INVALID_PARAMETER;
        if (*size < stored) {
            *size = stored;
            return ERROR_MORE_DATA;
        }
        if (stored) std::memcpy(data, value.data.data(), stored);
    }
    if (size) *size = stored;
    return ERROR_SUCCESS;
}

LONG RegDeleteValueA(HKEY handle, LPCSTR name) {
    auto* key = key_of(handle);
    if (!key) return ERROR_INVALID_HANDLE;
    StoreRead status;
    Store store = load_store(&status);
    if (status == StoreRead::failed) return ERROR_ACCESS_DENIED;
    // The lookup may add an empty key, but only in memory: with nothing erased the function
    // returns before saving.
    if (!store[key->path].erase(name ? name : "")) return ERROR_FILE_NOT_FOUND;
    return save_store(store) ? ERROR_SUCCESS : ERROR_ACCESS_DENIED;
}
