// A reusable barrier for a fixed number of threads, with a step run by the last thread to arrive before any
// thread goes on. On a mutex and a condition variable: std::barrier of MinGW's C++ library can miss a wake-up
// and leave its threads waiting for good.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <functional>
#include <mutex>

namespace Talvor::Testing
{

class ThreadBarrier
{
public:
    ThreadBarrier(std::size_t threadCount, std::function<void()> completion)
        : threadCount_(threadCount), completion_(std::move(completion))
    {
    }

    void ArriveAndWait()
    {
        std::unique_lock lock(mutex_);
        const std::size_t phase = phase_;
        if (++arrived_ == threadCount_)
        {
            if (completion_)
                completion_();
            arrived_ = 0;
            ++phase_;
            changed_.notify_all();
            return;
        }
        changed_.wait(lock, [&] { return phase_ != phase; });
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    const std::size_t threadCount_;
    std::function<void()> completion_;
    std::size_t arrived_ = 0;
    std::size_t phase_ = 0;
};

} // namespace Talvor::Testing
