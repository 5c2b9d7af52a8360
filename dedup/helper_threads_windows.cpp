#include <windows.h>

#include <memory>
#include <new>
#include <thread>
#include <vector>

#include "dedup/helper_threads.h"

namespace dedup {

namespace {

// One call's helpers, and how many of them are still at it.
struct Call {
    const std::function<void()>* work;
    size_t running = 0;
};

// A helper thread; it waits, with no call, until one is handed to it.
struct Helper {
    CONDITION_VARIABLE woken = CONDITION_VARIABLE_INIT;
    Call* call = nullptr;
};

// The system's slim locks and condition variables, not the C++ library's: those of
// mingw-w64's thread library wait on kernel objects, which under wine costs a round trip
// to its server each time (a pool of threads on them made a pass a quarter slower).
struct Pool {
    SRWLOCK lock = SRWLOCK_INIT;
    CONDITION_VARIABLE callEnded = CONDITION_VARIABLE_INIT;
    size_t helpers = 0;
    std::vector<Helper*> idle;  // with room for all helpers: going idle takes no memory
};

// Never destroyed: its helpers wait in it until the process ends.
Pool& ThePool() {
    static Pool* const pool = new Pool;
    return *pool;
}

class Locked {
public:
    explicit Locked(Pool& pool) : pool_(pool) { AcquireSRWLockExclusive(&pool_.lock); }
    ~Locked() { ReleaseSRWLockExclusive(&pool_.lock); }
    Locked(const Locked&) = delete;
    Locked& operator=(const Locked&) = delete;

private:
    Pool& pool_;
};

void HelperLoop(Helper* self) {
    Pool& pool = ThePool();
    AcquireSRWLockExclusive(&pool.lock);
    for (;;) {
        while (self->call == nullptr)
            SleepConditionVariableSRW(&self->woken, &pool.lock, INFINITE, 0);
        Call* const call = self->call;
        ReleaseSRWLockExclusive(&pool.lock);
        (*call->work)();
        AcquireSRWLockExclusive(&pool.lock);
        self->call = nullptr;
        pool.idle.push_back(self);
        if (--call->running == 0) WakeAllConditionVariable(&pool.callEnded);
    }
}

// Starts a helper on call, kept in the pool afterwards; false where no thread, or no
// memory for one, can be had.
bool AddHelper(Pool& pool, Call& call) {
    std::unique_ptr<Helper> helper;
    try {
        helper = std::make_unique<Helper>();
        helper->call = &call;
        const Locked locked(pool);
        pool.idle.reserve(pool.helpers + 1);
        ++pool.helpers;
        ++call.running;
    } catch (const std::bad_alloc&) {
        return false;
    }
    try {
        std::thread(HelperLoop, helper.get()).detach();
    } catch (...) {  // no thread, or no memory for one
        const Locked locked(pool);
        --pool.helpers;
        --call.running;
        return false;
    }
    helper.release();  // its thread's from here on
    return true;
}

}  // namespace

size_t RunOnHelpersAndHere(size_t helpers, const std::function<void()>& work) {
    Pool& pool = ThePool();
    Call call{&work};
    size_t started = 0;
    {
        const Locked locked(pool);
        for (; started < helpers && !pool.idle.empty(); ++started) {
            Helper* const helper = pool.idle.back();
            pool.idle.pop_back();
            helper->call = &call;
            ++call.running;
            WakeConditionVariable(&helper->woken);
        }
    }
    // The pool grows by the helpers it lacks, and keeps them; with fewer threads the
    // others take up the work.
    while (started < helpers && AddHelper(pool, call)) ++started;
    work();
    const Locked locked(pool);
    while (call.running != 0) SleepConditionVariableSRW(&pool.callEnded, &pool.lock, INFINITE, 0);
    return started;
}

}  // namespace dedup
