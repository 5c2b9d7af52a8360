#pragma once
// The failures of the core. Each carries the text the user sees in the error box;
// the class tells callers what went wrong without parsing that text.

#include <new>
#include <stdexcept>
#include <string>

#include "dedup/messages.h"

namespace dedup {

class Exception : public std::runtime_error {
public:
    explicit Exception(const std::string& message) : std::runtime_error(message) {}
    std::string Message() const { return what(); }
};

// The input cannot be opened or is not a regular file: "Cannot open file <path>: <reason>".
class EFOpenError : public Exception {
    using Exception::Exception;
};

// The output cannot be created or put in place: "Cannot create file <path>".
class EFCreateError : public Exception {
    using Exception::Exception;
};

// Reading the input or writing the output failed part way (a read error, a full disk).
class EInOutError : public Exception {
    using Exception::Exception;
};

// The system's collation refused a line: "Cannot sort lines: <call> failed with error <code>".
class ECollationError : public Exception {
    using Exception::Exception;
};

// Memory ran out while the lines were loaded: "Unable to insert a line".
class EOutOfResources : public Exception {
    using Exception::Exception;
};

// Throws EOutOfResources with its one text.
[[noreturn]] inline void ThrowOutOfResources() {
    throw EOutOfResources(messages::UnableToInsertLine());
}

// Returns what work returns; memory running out in it (std::bad_alloc, or a container
// asked to grow beyond what it can hold) throws EOutOfResources instead.
template <typename Work>
auto CatchingOutOfMemory(Work&& work) -> decltype(work()) {
    try {
        return work();
    } catch (const std::bad_alloc&) {
        ThrowOutOfResources();
    } catch (const std::length_error&) {
        ThrowOutOfResources();
    }
}

// A line index outside the list: "List index out of bounds (<index>)".
class EStringListError : public Exception {
    using Exception::Exception;
};

// A silent abort: the error box drops it without a word.
class EAbort : public Exception {
public:
    EAbort() : Exception(messages::OperationAborted()) {}
};

}  // namespace dedup
