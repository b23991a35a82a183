// A watch over a test whose code under test loops: when the scope has not
// ended within its time, the test program says which test hung and ends
// with a failure, instead of holding up the suite until CTest's time-out.
// Header-only.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include <gtest/gtest.h>

class HangGuard {
public:
    explicit HangGuard(std::chrono::seconds limit = std::chrono::seconds(20))
    {
        const testing::TestInfo* test = testing::UnitTest::GetInstance()->current_test_info();
        name_ = test ? std::string(test->test_suite_name()) + "." + test->name() : "a test";
        watch_ = std::thread([this, limit] {
            std::unique_lock<std::mutex> lock(mutex_);
            if (done_changed_.wait_for(lock, limit, [this] { return done_; }))
                return;
            std::fprintf(stderr, "[  FAILED  ] %s did not end within %lld s: a loop does not advance\n",
                         name_.c_str(), static_cast<long long>(limit.count()));
            std::fflush(stderr);
            std::_Exit(1);
        });
    }
    ~HangGuard()
    {
        {
            const std::lock_guard<std::mutex> lock(mutex_);
            done_ = true;
        }
        done_changed_.notify_one();
        watch_.join();
    }
    HangGuard(const HangGuard&) = delete;
    HangGuard& operator=(const HangGuard&) = delete;

private:
    std::string name_;
    std::mutex mutex_;
    std::condition_variable done_changed_;
    bool done_ = false;
    std::thread watch_;
};

// A HangGuard over each test of a program, from its start to its end: the
// window test programs install it in main, so that every test that waits on
// a batch, a question box or a worker -- a modal loop nobody answers, a
// worker that never ends -- fails within `limit` instead of hanging.
class HangGuardEveryTest final : public testing::EmptyTestEventListener {
public:
    static void Install(std::chrono::seconds limit)
    {
        testing::UnitTest::GetInstance()->listeners().Append(new HangGuardEveryTest(limit));
    }
    void OnTestStart(const testing::TestInfo&) override { guard_.emplace(limit_); }
    void OnTestEnd(const testing::TestInfo&) override { guard_.reset(); }

private:
    explicit HangGuardEveryTest(std::chrono::seconds limit) : limit_(limit) {}
    std::chrono::seconds limit_;
    std::optional<HangGuard> guard_;
};
