// "Cos": the integers and dictionaries plug-ins keep their marks in.
#include "entries.h"

namespace viewer {
namespace entries {
namespace {

// Raises VP_ERR_BAD_PARAMETER for a null handle, VP_ERR_BAD_OBJECT for a handle that finds no Cos
// object, and VP_ERR_BAD_PARAMETER for a live object that is not a dictionary.
std::shared_ptr<CosDictionary> NeedDictionary(VpCosObj obj) {
    std::shared_ptr<CosObject> o = Need<CosObject>(obj, ObjectKind::CosObject);
    if (o->type() != CosObject::Dictionary) Fail(VP_ERR_BAD_PARAMETER);
    return std::static_pointer_cast<CosDictionary>(o);
}

VpBool VPAPI ObjEqual(VpCosObj first, VpCosObj second) {
    return RunEntry<VpBool>([&] {
        // Uses Find rather than Need, so bad handles give an answer instead of an error.
        auto a = Host().handles.Find<CosObject>(reinterpret_cast<uintptr_t>(first), ObjectKind::CosObject);
        auto b = Host().handles.Find<CosObject>(reinterpret_cast<uintptr_t>(second), ObjectKind::CosObject);
        // Two null handles are equal. Any other pair where a handle finds no object is unequal,
        // two stale handles included.
        if (!a || !b) return static_cast<VpBool>(first == nullptr && second == nullptr);
        return static_cast<VpBool>(CosObject::Equal(a.get(), b.get()));
    });
}

VpCosObj VPAPI NewInteger(VpCosDoc doc, VpBool /*indirect*/, int32_t value) {
    return RunEntry<VpCosObj>([&] {
        // The handle must be a CosDoc of an open document. The indirect flag is ignored.
        std::shared_ptr<ViewerDocument> d = NeedDocument(doc, ObjectKind::CosDoc);
        return HandleOf<VpCosObj>(d->model()->NewInteger(value));
    });
}

int32_t VPAPI IntegerValue(VpCosObj obj) {
    return RunEntry<int32_t>([&] {
        std::shared_ptr<CosObject> o = Need<CosObject>(obj, ObjectKind::CosObject);
        // A live object that is not an integer raises VP_ERR_BAD_PARAMETER.
        if (o->type() != CosObject::Integer) Fail(VP_ERR_BAD_PARAMETER);
        return static_cast<CosInteger*>(o.get())->value;
    });
}

VpCosObj VPAPI DictGet(VpCosObj dict, VpAtom key) {
    return RunEntry<VpCosObj>([&] {
        return HandleOf<VpCosObj>(NeedDictionary(dict)->Get(NeedAtomText(key)));
    });
}

void VPAPI DictPut(VpCosObj dict, VpAtom key, VpCosObj value) {
    RunVoidEntry([&] {
        std::shared_ptr<CosDictionary> d = NeedDictionary(dict);
        // The value must be a live Cos object; a null value raises VP_ERR_BAD_PARAMETER, so
        // DictPut cannot store an empty entry.
        d->Put(NeedAtomText(key), Need<CosObject>(value, ObjectKind::CosObject));
    });
}

VpBool VPAPI DictKnown(VpCosObj dict, VpAtom key) {
    // Both the dictionary and the key are checked first, so an unknown atom raises
    // VP_ERR_BAD_PARAMETER instead of answering false.
    return RunEntry<VpBool>([&] { return static_cast<VpBool>(NeedDictionary(dict)->Known(NeedAtomText(key))); });
}

} // namespace

EntryList CosEntries() {
    return {VP_IMPL(Cos, ObjEqual), VP_IMPL(Cos, NewInteger), VP_IMPL(Cos, IntegerValue),
            VP_IMPL(Cos, DictGet), VP_IMPL(Cos, DictPut), VP_IMPL(Cos, DictKnown)};
}

} // namespace entries
} // namespace viewer
