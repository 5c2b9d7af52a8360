// The input on POSIX systems: a regular file is read blocking, and a read that has to wait
// for data looks at the stop while it waits.

#include "dedup/files/input_file_posix.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "dedup/exceptions.h"
#include "dedup/files/input_file.h"
#include "test_files.h"

namespace dedup {
namespace {

using testing::TempDir;
using testing::WriteFile;

// The status flags of this process's descriptor of path; -1 when it has none.
int StatusFlagsOf(const std::string& path) {
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
        std::error_code ignored;
        if (std::filesystem::read_symlink(entry.path(), ignored) == path) {
            return fcntl(std::stoi(entry.path().filename().string()), F_GETFL);
        }
    }
    return -1;
}

// Opening without blocking keeps a FIFO from hanging the open; a regular file is then read
// as any other.
TEST(PosixInputFile, ARegularFileIsReadBlocking) {
    TempDir dir;
    WriteFile(dir / "in.txt", "b\na\n");
    const InputFile input(dir / "in.txt");
    const int flags = StatusFlagsOf(dir / "in.txt");
    ASSERT_NE(flags, -1);
    EXPECT_EQ(flags & O_NONBLOCK, 0);
}

// A pipe of both ends, closed with the object.
class Pipe {
public:
    Pipe() {
        if (pipe(ends_) != 0) ends_[0] = ends_[1] = -1;
    }
    ~Pipe() {
        for (const int end : ends_) close(end);
    }
    int In() const { return ends_[0]; }
    int Out() const { return ends_[1]; }

private:
    int ends_[2];
};

// A descriptor with no data for its first three reads, then one byte.
int reads = 0;
ssize_t LateRead(int, void* into, size_t) {
    if (++reads <= 3) {
        errno = EAGAIN;
        return -1;
    }
    *static_cast<char*>(into) = 'x';
    return 1;
}

TEST(PosixRead, AStopEndsTheWaitForData) {
    Pipe pipe;
    ASSERT_EQ(write(pipe.Out(), "y", 1), 1);  // the wait finds data at once: no time passes
    reads = 0;
    int looks = 0;
    char byte = 0;
    const WorkTick waiting = [&looks](uint64_t units) {
        EXPECT_EQ(units, 0u);
        if (++looks == 2) throw EAbort();
    };
    EXPECT_THROW(posix::ReadWhenReady(pipe.In(), &byte, 1, waiting, &LateRead), EAbort);
    EXPECT_EQ(looks, 2);
    EXPECT_EQ(reads, 2);
}

TEST(PosixRead, DataThatComesWhileWaitingIsRead) {
    Pipe pipe;
    ASSERT_EQ(fcntl(pipe.In(), F_SETFL, O_NONBLOCK), 0);
    int looks = 0;
    char byte = 0;
    const WorkTick waiting = [&](uint64_t) {
        if (++looks == 1) {
            EXPECT_EQ(write(pipe.Out(), "x", 1), 1);
        }
    };
    EXPECT_EQ(posix::ReadWhenReady(pipe.In(), &byte, 1, waiting), 1);
    EXPECT_EQ(byte, 'x');
    EXPECT_EQ(looks, 1);
}

}  // namespace
}  // namespace dedup
