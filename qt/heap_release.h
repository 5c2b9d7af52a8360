#pragma once
// Keeps the window's memory near its idle size between passes. A pass allocates and frees
// hundreds of megabytes on its threads; the C library may keep much of that for reuse.
// Both calls do nothing where the C library offers no such control. Neither can fail.

// Makes the C library hand freed memory back at once rather than keep it for reuse.
// Call once, at start-up, before any pass.
void LimitHeapRetention();

// Hands the free heap memory of every thread's arena back to the system. Call after a pass.
void ReleaseFreeHeap();
