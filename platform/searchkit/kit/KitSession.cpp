/*
 * Marks the session's parsers dead when it is destroyed, and decodes identifiers: slot in the top
 * byte, document below.
 */
#include "KitSession.h"

_VdkSession::~_VdkSession()
{
    for (auto& p : parsers) p->tag = kTagDead;
}

VdkCollection _VdkSession::CollectionOf(VdkDocId id, uint32_t* doc) const
{
    uint32_t slot = id >> 24;
    if (slot >= slots.size() || !slots[slot]) return nullptr;
    *doc = id & 0xFFFFFF;
    if (*doc >= slots[slot]->index->DocCount()) return nullptr;
    return slots[slot];
}
