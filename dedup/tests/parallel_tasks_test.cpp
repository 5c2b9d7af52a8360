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

// The helper threads serve calls from several threads at once and calls made from within
// a task (the pass sorts a list on a thread of its own while it counts its input on the
// cores, and the rank table is built beside both): each call's tasks all run, once.
TEST(RunTasks, CallsAtOnceAndWithinTasksEachRunAllTheirTasks) {
    constexpr int kCallers = 4, kRounds = 10, kTasks = 12;
    std::atomic<int> runs{0};
    std::vector<std::thread> callers;
    for (int c = 0; c < kCallers; ++c) {
        callers.emplace_back([&runs] {
            for (int round = 0; round < kRounds; ++round) {
                std::vector<std::function<void()>> inner(kTasks, [&runs] { ++runs; });
                std::vector<std::function<void()>> outer(kTasks, [&runs, &inner] {
                    ++runs;
                    RunTasks(inner);
                });
                RunTasks(outer);
            }
        });
    }
    for (std::thread& caller : callers) caller.join();
    EXPECT_EQ(runs.load(), kCallers * kRounds * (kTasks + kTasks * kTasks));
}

// Every index in exactly one range, the ranges in share order, none empty: with fewer
// indices than shares too, and none at all.
TEST(RunOverRanges, CoversEveryIndexOnceInOrder) {
    for (const size_t count : {size_t{0}, size_t{3}, size_t{1000}}) {
        for (const bool parallel : {true, false}) {
            std::vector<std::atomic<int>> seen(count);
            std::vector<std::pair<size_t, size_t>> ranges(8, {0, 0});
            RunOverRanges(count, 8, parallel, [&](size_t share, size_t begin, size_t end) {
                EXPECT_LT(begin, end);
                ranges[share] = {begin, end};
                for (size_t k = begin; k < end; ++k) ++seen[k];
            });
            for (size_t k = 0; k < count; ++k) EXPECT_EQ(seen[k].load(), 1) << k;
            size_t next = 0;
            for (const auto& [begin, end] : ranges) {
                if (begin == end) continue;
                EXPECT_EQ(begin, next);
                next = end;
            }
            EXPECT_EQ(next, count);
        }
    }
}

}  // namespace
}  // namespace dedup
