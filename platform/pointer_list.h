// The registries' one container: a singly linked list of pointers it does not own, with a
// built-in cursor. Iterate with rewind, then get_next until it returns null.
#pragma once

#include "platform/id_object.h"
#include "platform/types.h"

class PointerList : public IdObject {
public:
    struct Node {
        void* value;
        Node* next;
    };

    PointerList() = default;
    ~PointerList() { clear(); }
    PointerList(const PointerList&) = delete;
    PointerList& operator=(const PointerList&) = delete;

    // Frees every node, never the values.
    void clear();
    // False only when no node could be had; the list is then unchanged.
    bool append(void* value);
    void rewind() { cursor = head; }
    // The value at the cursor, which moves on; null at the end.
    void* get_next();
    // Removes the node whose value get_next returned last and puts the cursor back at the head;
    // false when nothing was returned since the last rewind.
    bool remove_current();

    u32 count = 0;
    Node* head = nullptr;
    Node* cursor = nullptr;
    Node* tail = nullptr;
};
