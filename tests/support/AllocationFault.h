// Makes one allocation of the calling thread fail, as when memory runs out there. Linked into a
// test program, it replaces the global operator new of that whole program; outside a watch it
// allocates as usual.
#pragma once

namespace allocfault {

// Watches the calling thread's allocations from now on; the nth of them (counted from 1)
// throws std::bad_alloc, once. 0 only counts them.
void Watch(long nFailAt);
// Ends the watch; the number of allocations it saw.
long Stop();

} // namespace allocfault
