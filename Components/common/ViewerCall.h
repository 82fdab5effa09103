// Viewer calls from C++ code: a block of viewer calls runs inside an exception frame of its
// own, and a viewer error raised there comes out as a C++ exception, after the frame is left,
// so that the destructors of the caller's objects run. The block itself holds no object that
// needs destroying (the jump out of a raising entry skips it).
#pragma once
#include <cstdint>
#include "PluginFrame.h"

namespace plugin {

struct ViewerError {
    int32_t code;
};

namespace detail {
template <class Block>
int32_t RunInFrame(Block& block)
{
    volatile int32_t error = 0;
    VP_DURING(tables().core)
        block();
    VP_HANDLER(tables().core)
        error = VP_ERROR_CODE;
        if (error == 0) error = VP_ERR_GENERAL;
    VP_END_HANDLER
    return error;
}
}  // namespace detail

// Runs block() inside an exception frame; throws ViewerError with the code of a viewer error.
template <class Block>
void Viewer(Block block)
{
    int32_t error = detail::RunInFrame(block);
    if (error != 0) throw ViewerError{error};
}

}  // namespace plugin

// Typed access to an entry of the plug-in's tables: VIEW(GetActiveDoc)(), PDM(DocGetID)(...).
#define CORE(name) VP_ENTRY(Core, name, plugin::tables().core)
#define SUPPORT(name) VP_ENTRY(Support, name, plugin::tables().support)
#define COS(name) VP_ENTRY(Cos, name, plugin::tables().cos)
#define PDM(name) VP_ENTRY(PDModel, name, plugin::tables().pdmodel)
#define VIEW(name) VP_ENTRY(View, name, plugin::tables().view)
