#include "dedup/parallel_tasks.h"

#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <thread>
#include <vector>

namespace dedup {
namespace {

TEST(RunTasks, NoTasksStartsNoThreads) {
    EXPECT_EQ(RunTasks({}), 0u);
    EXPECT_EQ(RunTasks({}, false), 0u);
}

TEST(RunTasks, InTurnRunsOnThisThreadAlone) {
    const std::thread::id caller = std::this_thread::get_id();
    std::vector<std::thread::id> ranOn;
    const std::vector<std::function<void()>> tasks(
        3, [&ranOn] { ranOn.push_back(std::this_thread::get_id()); });
    EXPECT_EQ(RunTasks(tasks, false), 1u);
    EXPECT_EQ(ranOn, std::vector<std::thread::id>(3, caller));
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
