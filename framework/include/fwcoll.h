// Collections: arrays, lists and maps with the framework's positions and names.
#pragma once
#include <windows.h>
#include <vector>
#include <utility>
#include "fwobject.h"
#include "fwstring.h"
#include "fwexcept.h"

// Empty base that list nodes and map associations derive from, so a POSITION is simply a pointer
// to a node that the container casts back with static_cast; null means there is no element or the
// walk has ended.
struct __POSITION {};
typedef __POSITION* POSITION;
// Sentinel that only CMap uses: GetStartPosition returns it for a non-empty map, and GetNextAssoc
// swaps it for the first occupied bucket, so it stays distinct from the null that ends a walk.
#define BEFORE_START_POSITION ((POSITION)-1L)

// ---------------------------------------------------------------- arrays
template <class TYPE, class ARG_TYPE = const TYPE&>
class CArray : public CObject {
public:
    // Storage is a std::vector, so sizes are its size cast to INT_PTR, and GetUpperBound is -1 for
    // an empty array.
    INT_PTR GetSize() const { return static_cast<INT_PTR>(m_v.size()); }
    INT_PTR GetCount() const { return GetSize(); }
    INT_PTR GetUpperBound() const { return GetSize() - 1; }
    bool IsEmpty() const { return m_v.empty(); }
    // The grow-by hint is ignored; resize value-initialises new elements (zero for pointers and
    // numbers) and drops the ones past the new size.
    void SetSize(INT_PTR nNewSize, INT_PTR /*nGrowBy*/ = -1) { m_v.resize(static_cast<size_t>(nNewSize)); }
    void RemoveAll() { m_v.clear(); }
    void FreeExtra() { m_v.shrink_to_fit(); }
    // Bounds are checked by vector::at, which throws std::out_of_range; a negative index turns
    // into a huge size_t and throws as well. GetAt returns a copy, not a reference.
    TYPE GetAt(INT_PTR i) const { return m_v.at(static_cast<size_t>(i)); }
    void SetAt(INT_PTR i, ARG_TYPE e) { m_v.at(static_cast<size_t>(i)) = e; }
    TYPE& ElementAt(INT_PTR i) { return m_v.at(static_cast<size_t>(i)); }
    const TYPE* GetData() const { return m_v.data(); }
    TYPE* GetData() { return m_v.data(); }
    // Pads first and then assigns without a check: with size 2 and i = 5 the array becomes 6 long,
    // and slots 2 to 4 are value-initialised.
    void SetAtGrow(INT_PTR i, ARG_TYPE e) { if (i >= GetSize()) SetSize(i + 1); m_v[static_cast<size_t>(i)] = e; }
    // Returns the new element's index, which is the size before the push.
    INT_PTR Add(ARG_TYPE e) { m_v.push_back(e); return GetSize() - 1; }
    // Returns the index where src's first element lands, i.e. this array's size before the append.
    INT_PTR Append(const CArray& src) { INT_PTR n = GetSize(); m_v.insert(m_v.end(), src.m_v.begin(), src.m_v.end()); return n; }
    void Copy(const CArray& src) { m_v = src.m_v; }
    // An index past the end first pads the array to that index, so the insert then happens at the
    // end: size 3, i = 5, nCount = 2 gives padding to 5 and new elements at 5 and 6, size 7.
    void InsertAt(INT_PTR i, ARG_TYPE e, INT_PTR nCount = 1) {
        if (i > GetSize()) SetSize(i);
        m_v.insert(m_v.begin() + i, static_cast<size_t>(nCount), e);
    }
    // Erases nCount elements starting at i, with no bounds check on either value.
    void RemoveAt(INT_PTR i, INT_PTR nCount = 1) { m_v.erase(m_v.begin() + i, m_v.begin() + i + nCount); }
    // The const form returns a copy through GetAt and the non-const form a reference through
    // ElementAt; both go through the checked at().
    TYPE operator[](INT_PTR i) const { return GetAt(i); }
    TYPE& operator[](INT_PTR i) { return ElementAt(i); }
protected:
    std::vector<TYPE> m_v;
};

// The argument type is const char*, so Add and SetAt build a CString from the pointer passed in.
class CStringArray : public CArray<CString, const char*> {};
class CPtrArray : public CArray<void*, void*> {};
class CObArray : public CArray<CObject*, CObject*> {};
class CByteArray : public CArray<BYTE, BYTE> {};
class CWordArray : public CArray<WORD, WORD> {};
class CDWordArray : public CArray<DWORD, DWORD> {};
class CUIntArray : public CArray<UINT, UINT> {};

// Casts the base's stored pointer to TYPE on the way out; ElementAt reinterprets the stored slot
// as a TYPE reference, so TYPE has to be a pointer type stored the same way as the base element.
template <class BASE_CLASS, class TYPE>
class CTypedPtrArray : public BASE_CLASS {
public:
    TYPE GetAt(INT_PTR i) const { return static_cast<TYPE>(BASE_CLASS::GetAt(i)); }
    TYPE& ElementAt(INT_PTR i) { return reinterpret_cast<TYPE&>(BASE_CLASS::ElementAt(i)); }
    void SetAt(INT_PTR i, TYPE p) { BASE_CLASS::SetAt(i, p); }
    INT_PTR Add(TYPE p) { return BASE_CLASS::Add(p); }
    TYPE operator[](INT_PTR i) const { return GetAt(i); }
    TYPE& operator[](INT_PTR i) { return ElementAt(i); }
};

// ---------------------------------------------------------------- lists
template <class TYPE, class ARG_TYPE = const TYPE&>
class CList : public CObject {
    // Deriving from __POSITION lets a node pointer be handed out as a POSITION and cast straight
    // back.
    struct Node : __POSITION { Node* pNext; Node* pPrev; TYPE data; };
public:
    // The block size is ignored: each node is allocated on its own with new and freed in unlink.
    explicit CList(INT_PTR /*nBlockSize*/ = 10) {}
    // The list owns its nodes, so a member-wise copy would leave two lists that delete the same
    // nodes.
    CList(const CList&) = delete;
    CList& operator=(const CList&) = delete;
    ~CList() override { RemoveAll(); }

    INT_PTR GetCount() const { return m_nCount; }
    INT_PTR GetSize() const { return m_nCount; }
    bool IsEmpty() const { return m_nCount == 0; }
    // The head and tail accessors, RemoveHead and RemoveTail throw through check on an empty list
    // instead of dereferencing null.
    TYPE& GetHead() { check(m_pHead); return m_pHead->data; }
    const TYPE& GetHead() const { check(m_pHead); return m_pHead->data; }
    TYPE& GetTail() { check(m_pTail); return m_pTail->data; }
    const TYPE& GetTail() const { check(m_pTail); return m_pTail->data; }

    // The value is copied out before unlink deletes the node that holds it.
    TYPE RemoveHead() { check(m_pHead); Node* n = m_pHead; TYPE v = n->data; unlink(n); return v; }
    TYPE RemoveTail() { check(m_pTail); Node* n = m_pTail; TYPE v = n->data; unlink(n); return v; }
    // On an empty list insertBefore gets a null head and falls through to insertAfter with a null
    // tail, so the new node becomes both head and tail.
    POSITION AddHead(ARG_TYPE e) { return insertBefore(m_pHead, e); }
    POSITION AddTail(ARG_TYPE e) { return insertAfter(m_pTail, e); }
    // Appends a copy of each of pNewList's elements in order, from its head to its tail.
    void AddTail(const CList* pNewList) { for (Node* n = pNewList->m_pHead; n; n = n->pNext) AddTail(n->data); }
    void RemoveAll() { while (m_pHead) unlink(m_pHead); }

    POSITION GetHeadPosition() const { return m_pHead; }
    POSITION GetTailPosition() const { return m_pTail; }
    // Returns the element at pos and moves pos on to the next node, which is null after the tail;
    // the usual walk is pos = GetHeadPosition(); while (pos) x = GetNext(pos);.
    TYPE& GetNext(POSITION& pos) { Node* n = node(pos); pos = n->pNext; return n->data; }
    const TYPE& GetNext(POSITION& pos) const { Node* n = node(pos); pos = n->pNext; return n->data; }
    TYPE& GetPrev(POSITION& pos) { Node* n = node(pos); pos = n->pPrev; return n->data; }
    const TYPE& GetPrev(POSITION& pos) const { Node* n = node(pos); pos = n->pPrev; return n->data; }
    // Nothing checks that pos is non-null or belongs to this list; the cast is trusted as it is.
    TYPE& GetAt(POSITION pos) { return node(pos)->data; }
    const TYPE& GetAt(POSITION pos) const { return node(pos)->data; }
    void SetAt(POSITION pos, ARG_TYPE e) { node(pos)->data = e; }
    // The node is freed, so pos is dead afterwards; to remove while walking, keep the old
    // position, call GetNext, then RemoveAt the kept one.
    void RemoveAt(POSITION pos) { unlink(node(pos)); }
    // A null position means the head for InsertBefore and the tail for InsertAfter.
    POSITION InsertBefore(POSITION pos, ARG_TYPE e) { return pos ? insertBefore(node(pos), e) : AddHead(e); }
    POSITION InsertAfter(POSITION pos, ARG_TYPE e) { return pos ? insertAfter(node(pos), e) : AddTail(e); }
    // Compares with == and starts after startAfter, or at the head when it is null; returns the
    // first match or null.
    POSITION Find(ARG_TYPE value, POSITION startAfter = nullptr) const {
        for (Node* n = startAfter ? node(startAfter)->pNext : m_pHead; n; n = n->pNext)
            if (n->data == value) return n;
        return nullptr;
    }
    // Out-of-range indexes give null; otherwise it follows nIndex links from the head, so the cost
    // grows with the index.
    POSITION FindIndex(INT_PTR nIndex) const {
        if (nIndex < 0 || nIndex >= m_nCount) return nullptr;
        Node* n = m_pHead;
        while (nIndex--) n = n->pNext;
        return n;
    }

private:
    static Node* node(POSITION pos) { return static_cast<Node*>(pos); }
    static void check(const Node* n) { if (!n) AfxThrowNotSupportedException(); }
    // after is null only when the list is empty, since callers pass m_pTail; otherwise the new
    // node is linked between after and its successor, and the tail moves when after was the last
    // node.
    POSITION insertAfter(Node* after, ARG_TYPE e) {
        Node* n = new Node;
        n->data = e;
        n->pPrev = after;
        n->pNext = after ? after->pNext : nullptr;
        if (after) { if (after->pNext) after->pNext->pPrev = n; else m_pTail = n; after->pNext = n; }
        else { m_pHead = m_pTail = n; }
        ++m_nCount;
        return n;
    }
    // A null before means an append, which is how AddHead works on an empty list.
    POSITION insertBefore(Node* before, ARG_TYPE e) {
        if (!before) return insertAfter(m_pTail, e);
        Node* n = new Node;
        n->data = e;
        n->pNext = before;
        n->pPrev = before->pPrev;
        if (before->pPrev) before->pPrev->pNext = n; else m_pHead = n;
        before->pPrev = n;
        ++m_nCount;
        return n;
    }
    // Repairs the neighbours' links, or head and tail at the ends, then frees the node and lowers
    // the count.
    void unlink(Node* n) {
        if (n->pPrev) n->pPrev->pNext = n->pNext; else m_pHead = n->pNext;
        if (n->pNext) n->pNext->pPrev = n->pPrev; else m_pTail = n->pPrev;
        delete n;
        --m_nCount;
    }
    Node* m_pHead = nullptr;
    Node* m_pTail = nullptr;
    INT_PTR m_nCount = 0;
};

class CStringList : public CList<CString, const char*> {
public:
    // The three list classes only forward the ignored block size; CStringList takes const char*
    // arguments and stores CString copies.
    explicit CStringList(INT_PTR nBlockSize = 10) : CList(nBlockSize) {}
};
class CPtrList : public CList<void*, void*> {
public:
    explicit CPtrList(INT_PTR nBlockSize = 10) : CList(nBlockSize) {}
};
class CObList : public CList<CObject*, CObject*> {
public:
    explicit CObList(INT_PTR nBlockSize = 10) : CList(nBlockSize) {}
};

// The typed list casts each stored void* or CObject* back to TYPE; elements are added through the
// base as plain pointers.
template <class BASE_CLASS, class TYPE>
class CTypedPtrList : public BASE_CLASS {
public:
    explicit CTypedPtrList(INT_PTR nBlockSize = 10) : BASE_CLASS(nBlockSize) {}
    TYPE GetHead() const { return static_cast<TYPE>(BASE_CLASS::GetHead()); }
    TYPE GetTail() const { return static_cast<TYPE>(BASE_CLASS::GetTail()); }
    TYPE RemoveHead() { return static_cast<TYPE>(BASE_CLASS::RemoveHead()); }
    TYPE RemoveTail() { return static_cast<TYPE>(BASE_CLASS::RemoveTail()); }
    TYPE GetNext(POSITION& pos) const { return static_cast<TYPE>(BASE_CLASS::GetNext(pos)); }
    TYPE GetPrev(POSITION& pos) const { return static_cast<TYPE>(BASE_CLASS::GetPrev(pos)); }
    TYPE GetAt(POSITION pos) const { return static_cast<TYPE>(BASE_CLASS::GetAt(pos)); }
    POSITION AddHead(TYPE p) { return BASE_CLASS::AddHead(p); }
    POSITION AddTail(TYPE p) { return BASE_CLASS::AddTail(p); }
};

// ---------------------------------------------------------------- maps
// Hash maps with the framework's iteration by position. Iteration order follows the buckets.
template <class KEY, class ARG_KEY, class VALUE, class ARG_VALUE>
class CMap : public CObject {
    // nHash holds the bucket index (the hash taken modulo the table size), not the raw hash;
    // GetNextAssoc uses it to go on to the next bucket.
    struct Assoc : __POSITION { Assoc* pNext; UINT nHash; KEY key; VALUE value; };
public:
    explicit CMap(INT_PTR /*nBlockSize*/ = 10) {}
    CMap(const CMap&) = delete;
    CMap& operator=(const CMap&) = delete;
    ~CMap() override { RemoveAll(); }

    INT_PTR GetCount() const { return m_nCount; }
    INT_PTR GetSize() const { return m_nCount; }
    bool IsEmpty() const { return m_nCount == 0; }
    UINT GetHashTableSize() const { return m_nHashTableSize; }
    // Only before the first element: the number of buckets.
    void InitHashTable(UINT hashSize, BOOL /*bAllocNow*/ = TRUE) {
        // The call is ignored once elements exist or when hashSize is 0; clearing the table makes
        // the next insert allocate the new number of buckets.
        if (m_nCount == 0 && hashSize > 0) { m_table.clear(); m_nHashTableSize = hashSize; }
    }
    // Copies the value out on a hit and leaves rValue untouched on a miss.
    BOOL Lookup(ARG_KEY key, VALUE& rValue) const {
        Assoc* a = find(key);
        if (!a) return FALSE;
        rValue = a->value;
        return TRUE;
    }
    // A missing key gets a value-initialised entry at the head of its bucket. The buckets are
    // allocated on the first insert (17 by default) and are never resized, so chains get longer as
    // the count grows.
    VALUE& operator[](ARG_KEY key) {
        if (Assoc* a = find(key)) return a->value;
        if (m_table.empty()) m_table.assign(m_nHashTableSize, nullptr);
        Assoc* a = new Assoc();
        a->nHash = HashKey(key) % m_nHashTableSize;
        a->key = key;
        a->pNext = m_table[a->nHash];
        m_table[a->nHash] = a;
        ++m_nCount;
        return a->value;
    }
    // Goes through operator[], so an existing key's value is overwritten rather than added a
    // second time.
    void SetAt(ARG_KEY key, ARG_VALUE newValue) { (*this)[key] = newValue; }
    // Walks the chain through a pointer to each link, so unlinking the bucket head and unlinking a
    // later entry take the same path.
    BOOL RemoveKey(ARG_KEY key) {
        if (m_table.empty()) return FALSE;
        Assoc** pp = &m_table[HashKey(key) % m_nHashTableSize];
        for (; *pp; pp = &(*pp)->pNext)
            if (KeysEqual((*pp)->key, key)) { Assoc* a = *pp; *pp = a->pNext; delete a; --m_nCount; return TRUE; }
        return FALSE;
    }
    // Frees every entry and drops the table; the next insert allocates m_nHashTableSize buckets
    // again.
    void RemoveAll() {
        for (Assoc*& head : m_table)
            while (head) { Assoc* a = head; head = a->pNext; delete a; }
        m_table.clear();
        m_nCount = 0;
    }
    // Returns null for an empty map, so a while (pos) loop does not run at all.
    POSITION GetStartPosition() const { return m_nCount ? BEFORE_START_POSITION : nullptr; }
    // From the sentinel it starts at the first occupied bucket, copies the key and value, then
    // moves to the next entry in the chain or to the first occupied bucket after this one. With
    // one entry each in buckets 2 and 5, the walk goes bucket 2, bucket 5 (firstFrom(3)), then
    // null (firstFrom(6)).
    void GetNextAssoc(POSITION& rNext, KEY& rKey, VALUE& rValue) const {
        Assoc* a = static_cast<Assoc*>(rNext);
        if (rNext == BEFORE_START_POSITION) a = firstFrom(0);
        rKey = a->key;
        rValue = a->value;
        rNext = a->pNext ? a->pNext : firstFrom(a->nHash + 1);
    }

    static UINT HashKey(ARG_KEY key);
    // Equality is operator== between the stored KEY and the argument, for example a CString
    // compared with a const char*.
    static bool KeysEqual(const KEY& a, ARG_KEY b) { return a == b; }

private:
    Assoc* find(ARG_KEY key) const {
        if (m_table.empty()) return nullptr;
        for (Assoc* a = m_table[HashKey(key) % m_nHashTableSize]; a; a = a->pNext)
            if (KeysEqual(a->key, key)) return a;
        return nullptr;
    }
    // Returns the first chain head at or after bucket, or null when none is left, which is what
    // ends a walk.
    Assoc* firstFrom(UINT bucket) const {
        for (UINT b = bucket; b < m_table.size(); ++b)
            if (m_table[b]) return m_table[b];
        return nullptr;
    }
    std::vector<Assoc*> m_table;
    UINT m_nHashTableSize = 17;
    INT_PTR m_nCount = 0;
};

template <class KEY, class ARG_KEY, class VALUE, class ARG_VALUE>
UINT CMap<KEY, ARG_KEY, VALUE, ARG_VALUE>::HashKey(ARG_KEY key) {
    // For string keys, each byte gives h = h * 33 + byte, wrapping in unsigned arithmetic: "ab"
    // gives 97, then 97 * 33 + 98 = 3299. Other keys are cast to an integer and shifted right by
    // four bits before the bucket modulus.
    if constexpr (std::is_convertible_v<ARG_KEY, const char*>) {
        UINT h = 0;
        for (const char* p = key; *p; ++p) h = (h << 5) + h + static_cast<BYTE>(*p);
        return h;
    } else {
        return static_cast<UINT>(reinterpret_cast<UINT_PTR>((void*)(UINT_PTR)key) >> 4);
    }
}

// The string maps hash the key's characters and compare it with CString's ==.
class CMapStringToString : public CMap<CString, const char*, CString, const char*> {
public:
    explicit CMapStringToString(INT_PTR nBlockSize = 10) : CMap(nBlockSize) {}
};
class CMapStringToPtr : public CMap<CString, const char*, void*, void*> {
public:
    explicit CMapStringToPtr(INT_PTR nBlockSize = 10) : CMap(nBlockSize) {}
};
class CMapStringToOb : public CMap<CString, const char*, CObject*, CObject*> {
public:
    explicit CMapStringToOb(INT_PTR nBlockSize = 10) : CMap(nBlockSize) {}
};
// Pointer keys hash by their address, so two different objects are always two different keys,
// whatever they contain.
class CMapPtrToPtr : public CMap<void*, void*, void*, void*> {
public:
    explicit CMapPtrToPtr(INT_PTR nBlockSize = 10) : CMap(nBlockSize) {}
};
class CMapWordToPtr : public CMap<WORD, WORD, void*, void*> {
public:
    explicit CMapWordToPtr(INT_PTR nBlockSize = 10) : CMap(nBlockSize) {}
};
