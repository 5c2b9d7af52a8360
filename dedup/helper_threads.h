#pragma once
// The threads that run a piece of work beside the caller, for RunTasks (parallel_tasks.h).
// On Linux each call starts its helpers and joins them: fifteen threads start in half a
// millisecond. On Windows the helpers are kept for the process and woken for each call:
// under wine fifteen starts cost five to ten milliseconds, and a pass cuts its work into
// parts on the cores a dozen times.

#include <cstddef>
#include <functional>

namespace dedup {

// Calls work() on up to helpers threads besides this one, and once on this one; returns
// when every call has returned, with how many helper threads made one (fewer when no more
// threads can be had). work must not throw. May be called from several threads at once,
// and from within work. Throws std::bad_alloc, before any call, where memory runs out.
size_t RunOnHelpersAndHere(size_t helpers, const std::function<void()>& work);

}  // namespace dedup
