// Files and folder listings: CreateFileA and its friends over POSIX descriptors.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <mutex>
#include <unordered_set>

#include "compat/win32/handles.h"
#include "compat/win32/sdl_bridge.h"
#include "compat/win32/win32_testing.h"
#include "compat/win32/windows.h"

namespace win32 {
namespace {

// Each thread has its own error code, as in Win32, so a failure on one thread does not disturb
// another's GetLastError.
thread_local DWORD last_error = 0;
// Never destroyed: handles that live until the process ends (the single-instance lock) stay
// reachable through it while the process exits.
std::unordered_set<KernelObject*>& live_objects = *new std::unordered_set<KernelObject*>;

// Win32 wildcards: '*' any run, '?' one character, compared without regard to case; "*.*"
// matches every name, also names without a dot.
bool wildcard_match(const char* pattern, const char* name) {
    // Otherwise the match is greedy with one point of return. Each '*' first matches nothing; on a
    // later mismatch the name resumes one character further on, which lets the star take one more.
    // Only the latest star needs remembering.
    if (std::strcmp(pattern, "*.*") == 0) return true;
    const char* star = nullptr;
    const char* resume = nullptr;
    while (*name) {
        if (*pattern == '*') {
            star = pattern++;
            resume = name;
        } else if (*pattern == '?' || std::tolower(static_cast<unsigned char>(*pattern)) ==
                                          std::tolower(static_cast<unsigned char>(*name))) {
            ++pattern;
            ++name;
        } else if (star) {
            // For "a*c" and "abcc" the star first takes nothing, then "b"; the 'c' matches too
            // early with one character left over, so the star grows to "bc" and the last 'c'
            // completes the match.
            pattern = star + 1;
            name = ++resume;
        } else {
            return false;
        }
    }
    while (*pattern == '*') ++pattern;
    return *pattern == 0;
}

// If stat fails, for instance because the file has gone since the listing, the attributes and
// sizes stay zero and the name is still filled in.
void fill_find_data(const std::string& folder, const std::string& name, WIN32_FIND_DATAA* data) {
    std::memset(data, 0, sizeof *data);
    struct stat st;
    std::string full = folder;
    full += '/';
    full += name;
    if (stat(full.c_str(), &st) == 0) {
        data->dwFileAttributes = S_ISDIR(st.st_mode) ? FILE_ATTRIBUTE_DIRECTORY : FILE_ATTRIBUTE_NORMAL;
        // The 64-bit size is split into halves: 5 GiB is 0x140000000, so the high part is 1 and
        // the low part 0x40000000.
        data->nFileSizeLow = static_cast<DWORD>(static_cast<unsigned long long>(st.st_size) & 0xFFFFFFFFu);
        data->nFileSizeHigh = static_cast<DWORD>(static_cast<unsigned long long>(st.st_size) >> 32);
    }
    // strncpy adds no terminator to a name that fills its limit; the zeroed byte left behind it by
    // the memset serves as one. Longer names are cut.
    std::strncpy(data->cFileName, name.c_str(), MAX_PATH - 1);
}

}  // namespace

// A file opened with FILE_FLAG_DELETE_ON_CLOSE is removed here, after its descriptor is closed.
// path holds the mapped name, so it goes to unlink as it is.
FileObject::~FileObject() {
    if (fd >= 0) ::close(fd);
    if (delete_on_close && !path.empty()) ::unlink(path.c_str());
}

MutexObject::~MutexObject() {
    if (fd >= 0) ::close(fd);
}

// The set is searched before the object is read: a handle that was closed or never issued is only
// compared as an address, not dereferenced. The kind check makes the callers' static_cast valid.
KernelObject* object_of(HANDLE handle, ObjectKind kind) {
    auto* object = static_cast<KernelObject*>(handle);
    if (!object || handle == INVALID_HANDLE_VALUE || !live_objects.count(object) || object->kind != kind)
        return nullptr;
    return object;
}

// From here the object belongs to its handle and lives until close_object deletes it.
HANDLE register_object(KernelObject* object) {
    live_objects.insert(object);
    return object;
}

// Erasing comes first and decides the result, so closing the same handle a second time returns
// false instead of deleting twice.
bool close_object(HANDLE handle) {
    auto* object = static_cast<KernelObject*>(handle);
    if (!object || !live_objects.erase(object)) return false;
    delete object;
    return true;
}

void set_last_error(DWORD error) { last_error = error; }

// Codes without a case of their own end up as ERROR_INVALID_PARAMETER. Pass errno straight after
// the failed call, before another call can change it.
DWORD error_from_errno(int error_number) {
    switch (error_number) {
    case ENOENT: return ERROR_FILE_NOT_FOUND;
    case ENOTDIR: return ERROR_PATH_NOT_FOUND;
    case EACCES:
    case EPERM:
    case EROFS: return ERROR_ACCESS_DENIED;
    case EEXIST: return ERROR_ALREADY_EXISTS;
    case ENOMEM: return ERROR_NOT_ENOUGH_MEMORY;
    default: return ERROR_INVALID_PARAMETER;
    }
}

}  // namespace win32

// Counts the searches not yet closed, so a test can notice a missing FindClose.
std::size_t win32_testing::open_find_handles() {
    std::size_t n = 0;
    for (const win32::KernelObject* object : win32::live_objects) n += object->kind == win32::ObjectKind::Find;
    return n;
}

using namespace win32;

DWORD GetLastError() { return last_error; }
void SetLastError(DWORD error) { last_error = error; }

HANDLE CreateFileA(LPCSTR path, DWORD access, DWORD share, SECURITY_ATTRIBUTES*, DWORD creation, DWORD flags,
                   HANDLE) {
    if (!path || !*path) {
        set_last_error(ERROR_INVALID_PARAMETER);
        return INVALID_HANDLE_VALUE;
    }
    std::string mapped = map_path(path);
    int oflags = O_CLOEXEC | (flags & FILE_FLAG_WRITE_THROUGH ? O_DSYNC : 0);
    bool reads = access & GENERIC_READ, writes = access & GENERIC_WRITE;
    // Asking for neither read nor write access still opens the file, read-only.
    oflags |= reads && writes ? O_RDWR : writes ? O_WRONLY : O_RDONLY;
    switch (creation) {
    // O_EXCL makes the creation fail if the name already exists, which comes back as
    // ERROR_ALREADY_EXISTS.
    case CREATE_NEW: oflags |= O_CREAT | O_EXCL; break;
    case CREATE_ALWAYS: oflags |= O_CREAT | O_TRUNC; break;
    case OPEN_ALWAYS: oflags |= O_CREAT; break;
    case TRUNCATE_EXISTING: oflags |= O_TRUNC; break;
    case OPEN_EXISTING: break;
    default: set_last_error(ERROR_INVALID_PARAMETER); return INVALID_HANDLE_VALUE;
    }
    // This has to be asked before open, which may create the file and make the answer true in
    // every case.
    bool existed = ::access(mapped.c_str(), F_OK) == 0;
    int fd = ::open(mapped.c_str(), oflags, 0644);
    if (fd < 0) {
        set_last_error(error_from_errno(errno));
        return INVALID_HANDLE_VALUE;
    }
    struct stat st;
    // POSIX lets a folder be opened for reading, but CreateFileA here yields files only, so the
    // descriptor is closed again and access is denied.
    if (fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
        ::close(fd);
        set_last_error(ERROR_ACCESS_DENIED);
        return INVALID_HANDLE_VALUE;
    }
    auto* file = new FileObject;
    file->fd = fd;
    file->path = mapped;
    file->delete_on_close = flags & FILE_FLAG_DELETE_ON_CLOSE;
    // Windows reports an existing file opened by CREATE_ALWAYS or OPEN_ALWAYS this way.
    set_last_error(existed && (creation == CREATE_ALWAYS || creation == OPEN_ALWAYS) ? ERROR_ALREADY_EXISTS : 0);
    return register_object(file);
}

// Reads until the buffer is full or the file ends, since one read may return less than asked.
// Reaching the end is a success with a smaller count: 100 bytes wanted with 30 left gives TRUE and
// 30, and the next call TRUE and 0. On an error the count still tells how much arrived.
BOOL ReadFile(HANDLE handle, LPVOID buffer, DWORD size, DWORD* read_count, OVERLAPPED*) {
    auto* file = static_cast<FileObject*>(object_of(handle, ObjectKind::File));
    if (read_count) *read_count = 0;
    if (!file) {
        set_last_error(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    DWORD total = 0;
    auto* out = static_cast<char*>(buffer);
    while (total < size) {
        ssize_t n = ::read(file->fd, out + total, size - total);
        // A signal interrupted the call before any byte was moved; it is simply repeated.
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            set_last_error(error_from_errno(errno));
            if (read_count) *read_count = total;
            return FALSE;
        }
        if (n == 0) break;
        total += static_cast<DWORD>(n);
    }
    if (read_count) *read_count = total;
    return TRUE;
}

BOOL WriteFile(HANDLE handle, LPCVOID buffer, DWORD size, DWORD* written, OVERLAPPED*) {
    auto* file = static_cast<FileObject*>(object_of(handle, ObjectKind::File));
    if (written) *written = 0;
    if (!file) {
        set_last_error(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    DWORD total = 0;
    auto* in = static_cast<const char*>(buffer);
    // One write may take only part of the data, so the rest is offered again. On failure, written
    // holds the number of bytes already passed on.
    while (total < size) {
        ssize_t n = ::write(file->fd, in + total, size - total);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            set_last_error(error_from_errno(errno));
            if (written) *written = total;
            return FALSE;
        }
        total += static_cast<DWORD>(n);
    }
    if (written) *written = total;
    return TRUE;
}

DWORD SetFilePointer(HANDLE handle, LONG distance, LONG* distance_high, DWORD method) {
    auto* file = static_cast<FileObject*>(object_of(handle, ObjectKind::File));
    if (!file) {
        set_last_error(ERROR_INVALID_HANDLE);
        return INVALID_SET_FILE_POINTER;
    }
    // With a high part the low one is taken as unsigned, or its sign would fill the upper half:
    // high 1 and low -1 make 0x1FFFFFFFF. Without a high part the distance is signed, and -1 with
    // FILE_CURRENT steps back one byte.
    off_t offset = distance_high ? (static_cast<off_t>(*distance_high) << 32) | static_cast<DWORD>(distance)
                                 : static_cast<off_t>(distance);
    int whence = method == FILE_CURRENT ? SEEK_CUR : method == FILE_END ? SEEK_END : SEEK_SET;
    off_t result = ::lseek(file->fd, offset, whence);
    if (result < 0) {
        set_last_error(error_from_errno(errno));
        return INVALID_SET_FILE_POINTER;
    }
    if (distance_high) *distance_high = static_cast<LONG>(result >> 32);
    // The low half of a valid position can equal INVALID_SET_FILE_POINTER. The cleared error code
    // lets the caller tell such a position from a failure.
    set_last_error(0);
    return static_cast<DWORD>(result & 0xFFFFFFFF);
}

DWORD GetFileSize(HANDLE handle, DWORD* size_high) {
    auto* file = static_cast<FileObject*>(object_of(handle, ObjectKind::File));
    struct stat st;
    if (!file || fstat(file->fd, &st) != 0) {
        set_last_error(ERROR_INVALID_HANDLE);
        return INVALID_FILE_SIZE;
    }
    auto size = static_cast<unsigned long long>(st.st_size);
    if (size_high) *size_high = static_cast<DWORD>(size >> 32);
    return static_cast<DWORD>(size & 0xFFFFFFFF);
}

// Takes handles of every kind: deleting the object runs the cleanup that belongs to it.
BOOL CloseHandle(HANDLE handle) {
    if (!close_object(handle)) {
        set_last_error(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    return TRUE;
}

// The whole folder is listed and filtered here, and the handle then walks a fixed list of names.
// Files created later do not appear in a running search.
HANDLE FindFirstFileA(LPCSTR pattern, WIN32_FIND_DATAA* data) {
    if (!pattern || !data) {
        set_last_error(ERROR_INVALID_PARAMETER);
        return INVALID_HANDLE_VALUE;
    }
    std::string text(pattern);
    std::replace(text.begin(), text.end(), '\\', '/');
    // Only the last path component may hold wildcards: "save\*.sav" is split into the folder
    // "save/", which is mapped, and the pattern "*.sav". Without a slash the current folder is
    // searched.
    std::size_t slash = text.rfind('/');
    std::string folder = slash == std::string::npos ? std::string(".") : map_path(text.substr(0, slash + 1).c_str());
    std::string name_pattern = slash == std::string::npos ? text : text.substr(slash + 1);
    if (folder.empty()) folder = ".";
    while (folder.size() > 1 && folder.back() == '/') folder.pop_back();

    DIR* dir = opendir(folder.c_str());
    if (!dir) {
        set_last_error(error_from_errno(errno));
        return INVALID_HANDLE_VALUE;
    }
    auto* find = new FindObject;
    find->folder = folder;
    while (dirent* entry = readdir(dir))
        if (wildcard_match(name_pattern.c_str(), entry->d_name)) find->names.emplace_back(entry->d_name);
    closedir(dir);
    // Sorted, so that every run sees the same order.
    std::sort(find->names.begin(), find->names.end());
    // Finding nothing is a failure, not an empty search, so a valid handle stands for at least one
    // name.
    if (find->names.empty()) {
        delete find;
        set_last_error(ERROR_FILE_NOT_FOUND);
        return INVALID_HANDLE_VALUE;
    }
    fill_find_data(folder, find->names[0], data);
    // The first name is already delivered; FindNextFileA goes on with the second.
    find->next = 1;
    return register_object(find);
}

BOOL FindNextFileA(HANDLE handle, WIN32_FIND_DATAA* data) {
    auto* find = static_cast<FindObject*>(object_of(handle, ObjectKind::Find));
    if (!find || !data) {
        set_last_error(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    // With three names, two calls succeed and the third ends with ERROR_NO_MORE_FILES. The handle
    // stays open after that and still needs FindClose.
    if (find->next >= find->names.size()) {
        set_last_error(ERROR_NO_MORE_FILES);
        return FALSE;
    }
    // Size and attributes are looked up at this moment, not when the folder was listed.
    fill_find_data(find->folder, find->names[find->next++], data);
    return TRUE;
}

BOOL FindClose(HANDLE handle) {
    // close_object takes any kind of handle, so the kind is checked first; a file handle passed
    // here is refused and stays open.
    if (!object_of(handle, ObjectKind::Find)) {
        set_last_error(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    close_object(handle);
    return TRUE;
}

BOOL CreateDirectoryA(LPCSTR path, SECURITY_ATTRIBUTES*) {
    if (!path) return FALSE;
    // Creates one level only: the parent folder must exist. A name already taken gives
    // ERROR_ALREADY_EXISTS.
    if (::mkdir(map_path(path).c_str(), 0755) != 0) {
        set_last_error(error_from_errno(errno));
        return FALSE;
    }
    return TRUE;
}

BOOL DeleteFileA(LPCSTR path) {
    if (!path) return FALSE;
    // Only the name goes at once; descriptors still open on the file keep working until they are
    // closed.
    if (::unlink(map_path(path).c_str()) != 0) {
        set_last_error(error_from_errno(errno));
        return FALSE;
    }
    return TRUE;
}

// Within one file system rename(2) replaces the target in one step: a reader sees the old file
// or the new one, never part of either.
BOOL MoveFileExA(LPCSTR from, LPCSTR to, DWORD flags) {
    if (!from || !to) {
        set_last_error(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    std::string target = map_path(to);
    // rename would replace an existing target without asking, so the refusal must come before it.
    if (!(flags & MOVEFILE_REPLACE_EXISTING) && ::access(target.c_str(), F_OK) == 0) {
        set_last_error(ERROR_ALREADY_EXISTS);
        return FALSE;
    }
    if (::rename(map_path(from).c_str(), target.c_str()) != 0) {
        set_last_error(error_from_errno(errno));
        return FALSE;
    }
    // The new name lives in the folder: until the folder reaches the disk, a power cut can bring
    // the old file back. The move itself is done, whatever the sync says.
    if (flags & MOVEFILE_WRITE_THROUGH) {
        std::size_t slash = target.rfind('/');
        // "save/a.sav" gives "save", "/a.sav" gives "/", and a bare name gives the current folder.
        std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : target.substr(0, slash);
        int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fd >= 0) {
            ::fsync(fd);
            ::close(fd);
        }
    }
    return TRUE;
}

// No flags means no replacing: the move fails if the target exists.
BOOL MoveFileA(LPCSTR from, LPCSTR to) { return MoveFileExA(from, to, 0); }

DWORD GetFileAttributesA(LPCSTR path) {
    struct stat st;
    // Whatever makes stat fail, the caller sees ERROR_FILE_NOT_FOUND; errno is not translated
    // here.
    if (!path || ::stat(map_path(path).c_str(), &st) != 0) {
        set_last_error(ERROR_FILE_NOT_FOUND);
        return INVALID_FILE_ATTRIBUTES;
    }
    return S_ISDIR(st.st_mode) ? FILE_ATTRIBUTE_DIRECTORY : FILE_ATTRIBUTE_NORMAL;
}
