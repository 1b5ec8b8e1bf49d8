// Letting go of a reference-counted interface (a device resource, an input device) that a
// pointer holds.
#pragma once

// Releases the interface when there is one and leaves the pointer null, so a second call and a
// later re-creation both see nothing to release.
template <typename Interface>
void release_interface(Interface*& pointer) {
    if (pointer) pointer->Release();
    pointer = nullptr;
}
