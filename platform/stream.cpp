/*
 * Gives files and memory one cursor-driven interface. The cursor reads and writes call the virtual
 * read_at or write_at at the current position and advance only when that returns non-zero. File
 * transfers are all or nothing, while memory transfers are cut at the end of the buffer and return
 * the count copied. Until a stream has been given a file or a buffer, its transfers return 0.
 */
#include "platform/stream.h"

#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

bool Stream::write(u32 n, const void* source) {
    if (!write_at(cursor, n, source)) return false;
    cursor += n;
    return true;
}

bool Stream::read(u32 n, void* destination) {
    if (!read_at(cursor, n, destination)) return false;
    cursor += n;
    return true;
}

// A negative offset works through unsigned wrap: from cursor 10, an offset of -4 gives 6. Nothing
// is checked against the size here, and an origin other than 0 or 1 just returns the cursor.
u32 Stream::seek(i32 offset, int origin) {
    if (origin == 0) cursor += static_cast<u32>(offset);
    else if (origin == 1) cursor = static_cast<u32>(offset);
    return cursor;
}

u8 Stream::read_u8() {
    u8 b[1] = {0};
    return read(1, b) ? b[0] : 0;
}

u16 Stream::read_u16() {
    u8 b[2] = {0, 0};
    if (!read(2, b)) return 0;
    return static_cast<u16>(b[0] | b[1] << 8);
}

u32 Stream::read_u32() {
    // Bytes that a memory stream could not supply keep these zeros: with only 0x34 0x12 left, the
    // result is 0x1234.
    u8 b[4] = {0, 0, 0, 0};
    if (!read(4, b)) return 0;
    // The top byte is widened to u32 first, since shifting it as an int could reach the sign bit.
    return b[0] | b[1] << 8 | b[2] << 16 | static_cast<u32>(b[3]) << 24;
}

f32 Stream::read_f32() {
    u32 before = cursor;
    u32 bits = read_u32();
    // Only the unmoved cursor shows that read_u32 failed, because its 0 is also a valid value.
    if (cursor == before) return 0.0f;
    f32 value;
    std::memcpy(&value, &bits, 4);
    return value;
}

bool Stream::write_u8(u8 value) { return write(1, &value); }

bool Stream::write_u16(u16 value) {
    u8 b[2] = {static_cast<u8>(value), static_cast<u8>(value >> 8)};
    return write(2, b);
}

bool Stream::write_u32(u32 value) {
    u8 b[4] = {static_cast<u8>(value), static_cast<u8>(value >> 8), static_cast<u8>(value >> 16),
               static_cast<u8>(value >> 24)};
    return write(4, b);
}

// Testing the cursor first keeps total - cursor from wrapping. A short memory read can leave the
// cursor past the end: in a stream of 10 bytes, reading 4 at 8 copies 2 and moves to 12, after
// which even has_bytes(0) is false.
bool Stream::has_bytes(u32 n) {
    u32 total = get_size();
    return cursor <= total && n <= total - cursor;
}

// ---- FileStream ------------------------------------------------------------

namespace {

// Puts an open file's pointer at position; a result equal to INVALID_SET_FILE_POINTER is a
// position too unless the last error says otherwise.
bool seek_file(HANDLE handle, u32 position) {
    // With a high part passed, SetFilePointer takes the low part as unsigned, so positions from
    // 0x80000000 up are not read as negative offsets.
    LONG high = 0;
    return SetFilePointer(handle, static_cast<LONG>(position), &high, FILE_BEGIN) != INVALID_SET_FILE_POINTER ||
           GetLastError() == 0;
}

}  // namespace

bool FileStream::open(const char* path, u32 mode) {
    close();
    DWORD access = (mode & FILE_MODE_READ ? GENERIC_READ : 0) | (mode & FILE_MODE_WRITE ? GENERIC_WRITE : 0);
    DWORD share = (mode & FILE_MODE_SHARE_READ ? FILE_SHARE_READ : 0) | (mode & FILE_MODE_SHARE_WRITE ? FILE_SHARE_WRITE : 0);
    // When both creation bits are set, CREATE_ALWAYS wins and an existing file is emptied; with
    // neither, the file has to exist.
    DWORD creation = mode & FILE_MODE_CREATE_ALWAYS ? CREATE_ALWAYS
                     : mode & FILE_MODE_OPEN_ALWAYS ? OPEN_ALWAYS
                                                    : OPEN_EXISTING;
    DWORD flags = (mode & FILE_MODE_RANDOM_ACCESS ? FILE_FLAG_RANDOM_ACCESS : 0) |
                  (mode & FILE_MODE_SEQUENTIAL ? FILE_FLAG_SEQUENTIAL_SCAN : 0) |
                  (mode & FILE_MODE_WRITE_THROUGH ? FILE_FLAG_WRITE_THROUGH : 0) |
                  (mode & FILE_MODE_DELETE_ON_CLOSE ? FILE_FLAG_DELETE_ON_CLOSE : 0);
    handle = CreateFileA(path, access, share, nullptr, creation, flags, nullptr);
    cursor = 0;
    return handle != INVALID_HANDLE_VALUE;
}

void FileStream::close() {
    if (handle != INVALID_HANDLE_VALUE) CloseHandle(handle);
    handle = INVALID_HANDLE_VALUE;
    cursor = 0;
}

u32 FileStream::write_at(u32 position, u32 n, const void* source) {
    if (handle == INVALID_HANDLE_VALUE || !seek_file(handle, position)) return 0;
    DWORD done = 0;
    return WriteFile(handle, source, n, &done, nullptr) && done == n ? 1 : 0;
}

u32 FileStream::read_at(u32 position, u32 n, void* destination) {
    if (handle == INVALID_HANDLE_VALUE || !seek_file(handle, position)) return 0;
    DWORD done = 0;
    return ReadFile(handle, destination, n, &done, nullptr) && done == n ? 1 : 0;
}

u32 FileStream::get_size() {
    if (handle == INVALID_HANDLE_VALUE) return 0;
    DWORD result = GetFileSize(handle, nullptr);
    return result == INVALID_FILE_SIZE ? 0 : result;
}

// ---- MemoryStream ----------------------------------------------------------

u8* MemoryStream::allocate(u32 n) {
    free_data();
    if (n == 0) return nullptr;
    data = static_cast<u8*>(std::calloc(n, 1));
    size = n;
    return data;
}

// Only the stream's own calloc memory is freed; attached memory stays the caller's. The cursor is
// left alone, so reading new contents from the start needs seek(0, 1).
void MemoryStream::free_data() {
    if (!attached) std::free(data);
    data = nullptr;
    size = 0;
    attached = 0;
}

void MemoryStream::attach(void* memory, u32 memory_size) {
    free_data();
    data = static_cast<u8*>(memory);
    size = memory_size;
    attached = 1;
}

// Clears the fields without freeing. An owned buffer came from calloc, so its new owner releases
// it with std::free; attached memory goes back out as it came.
void MemoryStream::detach(u8** data_out, u32* size_out) {
    if (data_out) *data_out = data;
    if (size_out) *size_out = size;
    data = nullptr;
    size = 0;
    attached = 0;
}

namespace {

// The checks of a memory transfer, in their order; each failure means the call returns 0.
// (The messages are the stream's own: "Objeto não iniciado.", "Tamanho 0", "Ponteiro inválido",
// "Posição inválida"; nobody outside the stream sees them.)
u32 transfer_length(const u8* data, u32 stream_size, u32 position, u32 n, const void* memory) {
    if (!data) return 0;
    if (n == 0) return 0;
    if (!memory) return 0;
    // This also keeps the subtraction below from wrapping. With a size of 10 and position 7, a
    // request for 5 gives 3.
    if (position >= stream_size) return 0;
    u32 room = stream_size - position;
    return n < room ? n : room;
}

}  // namespace

u32 MemoryStream::write_at(u32 position, u32 n, const void* source) {
    u32 count = transfer_length(data, size, position, n, source);
    if (count) std::memcpy(data + position, source, count);
    return count;
}

u32 MemoryStream::read_at(u32 position, u32 n, void* destination) {
    u32 count = transfer_length(data, size, position, n, destination);
    if (count) std::memcpy(destination, data + position, count);
    return count;
}

// ---- MemoryFile ------------------------------------------------------------

bool MemoryFile::load(const char* path) {
    free_data();
    FileStream file;
    if (!file.open(path, FILE_MODE_READ | FILE_MODE_SEQUENTIAL)) return false;  // "Impossivel abrir arquivo"
    u32 file_size = file.get_size();
    if (!allocate(file_size)) return false;                                     // "Impossivel alocar memoria"
    if (!file.read_at(0, file_size, data)) return false;                        // "Impossivel ler do arquivo"
    return true;
}

WholeFileWrite write_whole_file(const char* path, const void* bytes, u32 count) {
    if (!path) return WholeFileWrite::CANNOT_OPEN;
    std::string temporary = std::string(path) + ".tmp";
    // The inner block ends before the move so that the stream's destructor closes the handle; the
    // file is opened without sharing, and the rename would fail while it is open.
    bool written;
    {
        FileStream stream;
        if (!stream.open(temporary.c_str(), FILE_MODE_WRITE | FILE_MODE_CREATE_ALWAYS | FILE_MODE_SEQUENTIAL |
                                                FILE_MODE_WRITE_THROUGH))
            return WholeFileWrite::CANNOT_OPEN;
        written = stream.write(count, bytes);
    }
    if (!written || !MoveFileExA(temporary.c_str(), path, MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        DeleteFileA(temporary.c_str());
        return WholeFileWrite::FAILED;
    }
    return WholeFileWrite::DONE;
}
