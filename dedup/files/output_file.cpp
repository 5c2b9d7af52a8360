#include "dedup/files/output_file.h"

#include <cstring>

#include "dedup/exceptions.h"
#include "dedup/messages.h"

// The buffering and the failures of a write or a create, alike on every platform; the file itself
// is the platform's (output_file_<platform>.cpp).

namespace dedup {

OutputFile::~OutputFile() {
    Discard();
}

void OutputFile::WriteFailed(int error) {
    Discard();
    throw EInOutError(messages::CannotWriteFile(path_, error));
}

void OutputFile::CreateFailed(int error) {
    Discard();
    throw EFCreateError(messages::CannotCreateFile(path_, error));
}

void OutputFile::Write(std::string_view bytes) {
    if (used_ + bytes.size() > kBufferSize) Flush();
    if (bytes.size() > kBufferSize) {
        WriteAll(bytes.data(), bytes.size());
        return;
    }
    std::memcpy(buffer_.get() + used_, bytes.data(), bytes.size());
    used_ += bytes.size();
}

void OutputFile::Flush() {
    WriteAll(buffer_.get(), used_);
    used_ = 0;
}

}  // namespace dedup
