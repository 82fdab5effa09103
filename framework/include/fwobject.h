// CObject, runtime class records, dynamic creation and serialisation schemas.
#pragma once
#include <windows.h>

// The forward declarations let the macros below name CArchive and CObject before either class is
// complete; IMPLEMENT_SERIAL still needs CArchive's full definition where it is expanded, because
// it calls ar.ReadObject.
class CArchive;
class CObject;

#define VERSIONABLE_SCHEMA (0x80000000u)

// One static record per class, filled by FW_IMPLEMENT_RUNTIMECLASS; IsKindOf walks the
// m_pBaseClass links from an object's record to test derivation.
struct CRuntimeClass {
    const char* m_lpszClassName;
    int m_nObjectSize;
    UINT m_wSchema;                      // 0xFFFF: not serialisable
    // Null for classes made with IMPLEMENT_DYNAMIC; the other two IMPLEMENT macros point it at a
    // function that returns new class_name.
    CObject* (*m_pfnCreateObject)();
    CRuntimeClass* m_pBaseClass;
    CRuntimeClass* m_pNextClass;         // this module's list of classes

    CObject* CreateObject() const;
    bool IsDerivedFrom(const CRuntimeClass* pBase) const;
    // The class of this module registered under the name, or null.
    static CRuntimeClass* FromName(const char* lpszClassName);
    // Archive form of a class reference: schema, name length, name.
    void Store(CArchive& ar) const;
    static CRuntimeClass* Load(CArchive& ar, UINT* pwSchemaNum);
};

// Adds a class record to this module's class list when the module starts.
struct AFX_CLASSINIT {
    explicit AFX_CLASSINIT(CRuntimeClass* pNewClass);
};

class CObject {
public:
    virtual ~CObject() = default;
    virtual CRuntimeClass* GetRuntimeClass() const;
    virtual void Serialize(CArchive& ar);
    // IMPLEMENT_DYNAMIC and IMPLEMENT_DYNCREATE both record schema 0xFFFF, so of the macros here
    // only IMPLEMENT_SERIAL can make this true.
    virtual bool IsSerializable() const { return GetRuntimeClass()->m_wSchema != 0xFFFF; }
    bool IsKindOf(const CRuntimeClass* pClass) const { return GetRuntimeClass()->IsDerivedFrom(pClass); }
    static CRuntimeClass classCObject;
protected:
    // Protected, so a CObject exists only as the base of a derived object.
    CObject() = default;
    CObject(const CObject&) = default;
    CObject& operator=(const CObject&) = default;
};

// Token pasting builds the name of the static record, e.g. RUNTIME_CLASS(CFoo) becomes
// &CFoo::classCFoo.
#define RUNTIME_CLASS(class_name) (&class_name::class##class_name)

// The override keyword means the class must derive from CObject. The macro ends in public:, so
// members written after it are public until the next access specifier.
#define DECLARE_DYNAMIC(class_name) \
public: \
    static CRuntimeClass class##class_name; \
    CRuntimeClass* GetRuntimeClass() const override;

#define DECLARE_DYNCREATE(class_name) \
    DECLARE_DYNAMIC(class_name) \
    static CObject* CreateObject();

#define DECLARE_SERIAL(class_name) \
    DECLARE_DYNCREATE(class_name) \
    friend CArchive& operator>>(CArchive& ar, class_name*& pOb);

// The class name is stringised into the record, and m_pNextClass starts null. Of these macros,
// only IMPLEMENT_SERIAL also creates an AFX_CLASSINIT for the class.
#define FW_IMPLEMENT_RUNTIMECLASS(class_name, base_class_name, wSchema, pfnNew) \
    CRuntimeClass class_name::class##class_name = { \
        #class_name, sizeof(class_name), wSchema, pfnNew, RUNTIME_CLASS(base_class_name), nullptr }; \
    CRuntimeClass* class_name::GetRuntimeClass() const { return RUNTIME_CLASS(class_name); }

#define IMPLEMENT_DYNAMIC(class_name, base_class_name) \
    FW_IMPLEMENT_RUNTIMECLASS(class_name, base_class_name, 0xFFFF, nullptr)

#define IMPLEMENT_DYNCREATE(class_name, base_class_name) \
    CObject* class_name::CreateObject() { return new class_name; } \
    FW_IMPLEMENT_RUNTIMECLASS(class_name, base_class_name, 0xFFFF, class_name::CreateObject)

// It defines functions and a static object with fixed names, so it must appear once per class at
// namespace scope. The operator>> it defines asks ReadObject for an object of this class and
// static_casts the result.
#define IMPLEMENT_SERIAL(class_name, base_class_name, wSchema) \
    CObject* class_name::CreateObject() { return new class_name; } \
    FW_IMPLEMENT_RUNTIMECLASS(class_name, base_class_name, wSchema, class_name::CreateObject) \
    static AFX_CLASSINIT _init_##class_name(RUNTIME_CLASS(class_name)); \
    [[maybe_unused]] CArchive& operator>>(CArchive& ar, class_name*& pOb) { \
        pOb = static_cast<class_name*>(ar.ReadObject(RUNTIME_CLASS(class_name))); return ar; }

template <class T>
T* DYNAMIC_DOWNCAST_IMPL(CObject* p, const CRuntimeClass* pClass) {
    // Both a null pointer and an object of an unrelated class give null, checked through the
    // runtime records rather than C++ type information.
    return (p && p->IsKindOf(pClass)) ? static_cast<T*>(p) : nullptr;
}
#define DYNAMIC_DOWNCAST(class_name, object) \
    DYNAMIC_DOWNCAST_IMPL<class_name>(object, RUNTIME_CLASS(class_name))
// No check at all: a wrong class gives an invalid pointer.
#define STATIC_DOWNCAST(class_name, object) (static_cast<class_name*>(object))
