#pragma once
// Work started on a thread of its own so that it overlaps something else,
// which the starter may need before that thread has even had a processor (a
// busy machine runs a new thread late). Whoever comes first does it: the
// thread, or the starter in wait(), at once. Only the desktop programs use it.

#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>

namespace qv {

class Ahead {
public:
    Ahead() = default;
    explicit Ahead(std::function<void()> work) : shared_(std::make_shared<Shared>(std::move(work))) {
        // The thread keeps the shared part: it may begin after this object
        // is gone, and then finds the work taken.
        std::thread([s = shared_] { s->run_if_untaken(); }).detach();
    }
    Ahead(const Ahead&) = delete;
    Ahead& operator=(const Ahead&) = delete;
    Ahead(Ahead&& other) noexcept = default;
    Ahead& operator=(Ahead&& other) noexcept {
        cancel();
        shared_ = std::move(other.shared_);
        return *this;
    }
    // The work is left undone if the thread has not begun it; otherwise its
    // end is waited for, since it uses what its starter owns.
    ~Ahead() { cancel(); }

    // Returns once the work is done: by the thread (waiting for its end), or
    // here if the thread has not begun it yet.
    void wait() {
        if (!shared_) return;
        if (!shared_->run_if_untaken()) shared_->wait_done();
        shared_.reset();
    }

    bool started() const { return shared_ != nullptr; }

private:
    struct Shared {
        explicit Shared(std::function<void()> w) : work(std::move(w)) {}
        std::function<void()> work;
        std::atomic<bool> taken{false};
        std::mutex mutex;
        std::condition_variable cv;
        bool done = false;  // under mutex

        // Runs the work unless someone took it first; whether this call ran it.
        bool run_if_untaken() {
            if (taken.exchange(true)) return false;
            work();
            {
                std::lock_guard<std::mutex> lock(mutex);
                done = true;
            }
            cv.notify_all();
            return true;
        }
        void wait_done() {
            std::unique_lock<std::mutex> lock(mutex);
            cv.wait(lock, [this] { return done; });
        }
    };
    std::shared_ptr<Shared> shared_;

    void cancel() {
        if (!shared_) return;
        if (shared_->taken.exchange(true)) shared_->wait_done();
        shared_.reset();
    }
};

}  // namespace qv
