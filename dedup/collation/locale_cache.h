#pragma once
// What the collators of one locale share (the ASCII fast path, the rank table, a byte
// table), made once per locale and process whatever the platform's collator.

#include <map>
#include <memory>
#include <mutex>
#include <string>

namespace dedup {

// The one T of the locale name in this process. The first call for a name makes it and
// hands it to fill before any other caller sees it; fill runs under the cache's lock, so
// no two threads make one twice.
template <typename T, typename Fill>
std::shared_ptr<T> SharedPerLocale(const std::string& name, Fill&& fill) {
    static std::mutex mutex;
    static std::map<std::string, std::shared_ptr<T>> cache;
    std::lock_guard<std::mutex> lock(mutex);
    std::shared_ptr<T>& shared = cache[name];
    if (shared == nullptr) {
        auto made = std::make_shared<T>();
        fill(made);
        shared = std::move(made);
    }
    return shared;
}

}  // namespace dedup
