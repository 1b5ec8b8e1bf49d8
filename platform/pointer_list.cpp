/*
 * Chains nodes from head to tail; the cursor points at the node get_next will return next, so the
 * one just returned lies before it.
 */
#include "platform/pointer_list.h"

#include <new>

void PointerList::clear() {
    for (Node* node = head; node;) {
        Node* next = node->next;
        delete node;
        node = next;
    }
    head = cursor = tail = nullptr;
    count = 0;
}

bool PointerList::append(void* value) {
    Node* node = new (std::nothrow) Node{value, nullptr};
    if (!node) return false;
    if (!head) {
        // The first node also becomes the cursor, so get_next works without a rewind.
        head = cursor = node;
    } else {
        tail->next = node;
    }
    tail = node;
    ++count;
    return true;
}

void* PointerList::get_next() {
    if (!cursor) return nullptr;
    void* value = cursor->value;
    cursor = cursor->next;
    return value;
}

bool PointerList::remove_current() {
    if (cursor == head) return false;
    Node* previous = nullptr;
    Node* node = head;
    // After B of A, B, C was returned the cursor is at C, and the walk stops at B; a null cursor
    // finds the last node.
    while (node && node->next != cursor) {
        previous = node;
        node = node->next;
    }
    if (!node) return false;
    if (previous) previous->next = node->next;
    else head = node->next;
    delete node;
    cursor = head;
    tail = head;
    while (tail && tail->next) tail = tail->next;
    --count;
    return true;
}
