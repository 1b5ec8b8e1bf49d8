// Byte streams: little-endian typed reads and writes over files and memory. No operation throws
// to its caller; failures are 0 or false results.
#pragma once

#include "compat/win32/windows.h"
#include "platform/id_object.h"
#include "platform/types.h"

class Stream : public IdObject {
public:
    // Each returns non-zero on success.
    virtual u32 write_at(u32 position, u32 size, const void* source) = 0;
    virtual u32 read_at(u32 position, u32 size, void* destination) = 0;
    virtual u32 handle_reserved_2(u32, u32, u32) = 0;
    virtual u32 handle_reserved_3(u32, u32) = 0;
    virtual u32 get_size() = 0;

    bool write(u32 size, const void* source);
    // On success the cursor moves by `size`, also when a memory stream copied fewer bytes.
    bool read(u32 size, void* destination);
    // origin 0 moves the cursor by `offset`; origin 1 sets it.
    u32 seek(i32 offset, int origin);
    u32 tell() const { return cursor; }

    // A failed read returns 0 and leaves the cursor.
    u8 read_u8();
    u16 read_u16();
    u32 read_u32();
    f32 read_f32();
    bool write_u8(u8 value);
    bool write_u16(u16 value);
    bool write_u32(u32 value);

    // At least `n` bytes from the cursor to the end.
    bool has_bytes(u32 n);

protected:
    Stream() = default;
    ~Stream() = default;  // streams are destroyed as the class they were built as

    u32 cursor = 0;
};

// The bits of FileStream::open's mode.
enum FileOpenMode : u32 {
    FILE_MODE_READ = 0x001,
    FILE_MODE_WRITE = 0x002,
    FILE_MODE_SHARE_READ = 0x004,
    FILE_MODE_SHARE_WRITE = 0x008,
    FILE_MODE_OPEN_ALWAYS = 0x010,
    FILE_MODE_CREATE_ALWAYS = 0x020,
    FILE_MODE_RANDOM_ACCESS = 0x040,
    FILE_MODE_SEQUENTIAL = 0x080,
    FILE_MODE_WRITE_THROUGH = 0x100,
    FILE_MODE_DELETE_ON_CLOSE = 0x200,
};

class FileStream : public Stream {
public:
    FileStream() = default;
    ~FileStream() { close(); }
    FileStream(const FileStream&) = delete;
    FileStream& operator=(const FileStream&) = delete;

    bool open(const char* path, u32 mode);
    void close();
    bool is_open() const { return handle != INVALID_HANDLE_VALUE; }

    u32 write_at(u32 position, u32 size, const void* source) override;
    u32 read_at(u32 position, u32 size, void* destination) override;
    u32 handle_reserved_2(u32, u32, u32) override { return 0; }
    u32 handle_reserved_3(u32, u32) override { return 0; }
    u32 get_size() override;

private:
    HANDLE handle = INVALID_HANDLE_VALUE;
};

class MemoryStream : public Stream {
public:
    MemoryStream() = default;
    ~MemoryStream() { free_data(); }
    MemoryStream(const MemoryStream&) = delete;
    MemoryStream& operator=(const MemoryStream&) = delete;

    // Frees the current buffer and takes a new owned one (none for 0); null when none was had.
    u8* allocate(u32 size);
    void free_data();
    u8* get_data() { return data; }
    // Refers to the caller's memory without owning it.
    void attach(void* memory, u32 memory_size);
    // Hands the buffer to the caller, who then owns it; the stream is left empty.
    void detach(u8** data_out, u32* size_out);

    // Copy min(size, stream size - position) bytes and return that count; 0 on any failure.
    u32 write_at(u32 position, u32 size, const void* source) override;
    u32 read_at(u32 position, u32 size, void* destination) override;
    u32 handle_reserved_2(u32, u32, u32) override { return 0; }
    u32 handle_reserved_3(u32, u32) override { return 0; }
    u32 get_size() override { return size; }

protected:
    u32 attached = 0;
    u8* data = nullptr;
    u32 size = 0;
};

// A memory stream filled with a whole file at once.
class MemoryFile : public MemoryStream {
public:
    // True when the whole file is in memory; an empty or missing file is false.
    bool load(const char* path);
};

// Writes a whole file so that it is never half-written: the bytes go to "<path>.tmp", which then
// replaces the file in one step. When any step fails the old file is untouched.
enum class WholeFileWrite { DONE, CANNOT_OPEN, FAILED };
WholeFileWrite write_whole_file(const char* path, const void* data, u32 size);
