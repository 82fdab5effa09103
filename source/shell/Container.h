// Container: the program's own doubly linked list of element pointers with a current position.
// Elements are not owned. Misuse throws ContainerEx: 1 the list is empty, 4 there is no current
// position (both by value), 0 no memory for a node (a new object, thrown by pointer).
#pragma once
#include <new>

class ContainerEx {
public:
    explicit ContainerEx(int code) : m_code(code) {}
    int m_code;
};

template <class T>
class Container {
    struct Node {
        T* element;
        Node* next;
        Node* prev;
    };

public:
    Container() = default;
    Container(const Container&) = delete;
    Container& operator=(const Container&) = delete;
    ~Container() { RemoveAll(); }

    int GetCount() const { return m_count; }

    void AddTail(T* element) {
        Node* node = new (std::nothrow) Node{element, nullptr, m_tail};
        if (!node) throw new ContainerEx(0);
        if (m_tail) m_tail->next = node;
        else m_head = m_current = node;
        m_tail = node;
        ++m_count;
    }

    void MoveFirst() { m_current = m_head; }

    T* GetCurrent() const {
        checkCurrent();
        return m_current->element;
    }

    int MoveNext() {
        checkCurrent();
        if (!m_current->next) return 0;
        m_current = m_current->next;
        return 1;
    }

    void RemoveCurrent() {
        checkCurrent();
        Node* node = m_current;
        if (node->prev) node->prev->next = node->next;
        else m_head = node->next;
        if (node->next) node->next->prev = node->prev;
        else m_tail = node->prev;
        m_current = node->next ? node->next : m_tail;
        delete node;
        --m_count;
    }

    void RemoveAll() {
        for (Node* node = m_head; node;) {
            Node* next = node->next;
            delete node;
            node = next;
        }
        Reset();
    }

    // Forgets every node without freeing it: the owner has freed nodes and elements itself.
    void Reset() {
        m_count = 0;
        m_head = m_tail = m_current = nullptr;
    }

    // For consistency checks: the raw links.
    bool HasHead() const { return m_head != nullptr; }
    bool HasTail() const { return m_tail != nullptr; }
    bool HasCurrent() const { return m_current != nullptr; }
    T* GetHeadElement() const { return m_head ? m_head->element : nullptr; }
    T* GetTailElement() const { return m_tail ? m_tail->element : nullptr; }
    bool LinksConsistent() const {
        int n = 0;
        const Node* last = nullptr;
        bool currentFound = m_current == nullptr;
        for (const Node* node = m_head; node; last = node, node = node->next, ++n) {
            if (node->prev != last) return false;
            if (node == m_current) currentFound = true;
        }
        return n == m_count && last == m_tail && currentFound && (m_head == nullptr) == (m_count == 0) &&
               (m_count != 0 || m_current == nullptr);
    }

private:
    void checkCurrent() const {
        if (m_count == 0) throw ContainerEx(1);
        if (!m_current) throw ContainerEx(4);
    }

    int m_count = 0;
    Node* m_head = nullptr;
    Node* m_tail = nullptr;
    Node* m_current = nullptr;
};
