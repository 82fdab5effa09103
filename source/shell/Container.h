// Container: the program's own doubly linked list of element pointers with a current position.
// Elements are not owned. Misuse throws ContainerEx: 1 the list is empty, 4 there is no current
// position (both by value), 0 no memory for a node (a new object, thrown by pointer).
#pragma once
#include <memory>
#include <new>

class ContainerEx {
public:
    explicit ContainerEx(int code) : m_code(code) {}
    int m_code;
};

template <class T>
class Container {
    // Each node owns the one after it; the list owns the head.
    struct Node {
        T* element;
        std::unique_ptr<Node> next;
        Node* prev;
    };

public:
    Container() = default;
    Container(const Container&) = delete;
    Container& operator=(const Container&) = delete;
    ~Container() { RemoveAll(); }

    int GetCount() const { return m_count; }

    void AddTail(T* element) {
        std::unique_ptr<Node> node(new (std::nothrow) Node{element, nullptr, m_tail});
        if (!node) throw new ContainerEx(0);
        Node* added = node.get();
        if (m_tail) m_tail->next = std::move(node);
        else {
            m_head = std::move(node);
            m_current = added;
        }
        m_tail = added;
        ++m_count;
    }

    void MoveFirst() { m_current = m_head.get(); }

    T* GetCurrent() const {
        checkCurrent();
        return m_current->element;
    }

    int MoveNext() {
        checkCurrent();
        if (!m_current->next) return 0;
        m_current = m_current->next.get();
        return 1;
    }

    void RemoveCurrent() {
        checkCurrent();
        Node* prev = m_current->prev;
        std::unique_ptr<Node>& link = prev ? prev->next : m_head;
        std::unique_ptr<Node> removed = std::move(link);
        link = std::move(removed->next);
        if (link) link->prev = prev;
        else m_tail = prev;
        m_current = link ? link.get() : m_tail;
        --m_count;
    }

    void RemoveAll() {
        // One node at a time, so that a long list is not freed by a chain of destructors.
        while (m_head) m_head = std::move(m_head->next);
        m_count = 0;
        m_tail = m_current = nullptr;
    }

    // Makes the list empty. Its nodes are its own and no one else can have freed them, so they
    // go here as with RemoveAll; the elements stay with their owner.
    void Reset() { RemoveAll(); }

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
        for (const Node* node = m_head.get(); node; last = node, node = node->next.get(), ++n) {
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
    std::unique_ptr<Node> m_head;
    Node* m_tail = nullptr;
    Node* m_current = nullptr;
};
