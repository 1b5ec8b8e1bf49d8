// The kernel objects behind HANDLE values of this layer.
#pragma once

#include <string>
#include <vector>

#include "compat/win32/win_types.h"

namespace win32 {

enum class ObjectKind { File, Find, Mutex };

struct KernelObject {
    ObjectKind kind;
    explicit KernelObject(ObjectKind k) : kind(k) {}
    virtual ~KernelObject() = default;
};

struct FileObject : KernelObject {
    int fd = -1;
    bool delete_on_close = false;
    std::string path;
    FileObject() : KernelObject(ObjectKind::File) {}
    ~FileObject() override;
};

struct FindObject : KernelObject {
    std::vector<std::string> names;  // sorted matches
    std::string folder;
    std::size_t next = 0;
    FindObject() : KernelObject(ObjectKind::Find) {}
};

struct MutexObject : KernelObject {
    int fd = -1;
    MutexObject() : KernelObject(ObjectKind::Mutex) {}
    ~MutexObject() override;
};

// Null for a handle that is not a live object of the kind asked for.
KernelObject* object_of(HANDLE handle, ObjectKind kind);
HANDLE register_object(KernelObject* object);
// Unregisters and deletes; false for an unknown handle.
bool close_object(HANDLE handle);

void set_last_error(DWORD error);
DWORD error_from_errno(int error_number);

}  // namespace win32
