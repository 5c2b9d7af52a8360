#include "dedup/parallel_tasks.h"

#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>

namespace dedup {
namespace {

TEST(RunTasks, NoTasksStartsNoThreads) {
    RunTasks({});
    RunTasks({}, false);
}

TEST(RunTasks, RunsEveryTaskOnceAndRethrowsTheFirstFailure) {
    for (const bool parallel : {true, false}) {
        std::atomic<int> runs{0};
        std::vector<std::function<void()>> tasks(9, [&runs] { ++runs; });
        tasks[4] = [&runs] {
            ++runs;
            throw std::runtime_error("task failed");
        };
        try {
            RunTasks(tasks, parallel);
            ADD_FAILURE() << "no exception";
        } catch (const std::runtime_error& e) {
            EXPECT_STREQ(e.what(), "task failed");
        }
        EXPECT_EQ(runs.load(), 9) << "parallel " << parallel;
    }
}

}  // namespace
}  // namespace dedup
