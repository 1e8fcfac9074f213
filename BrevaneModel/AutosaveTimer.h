#pragma once

#include <chrono>
#include <functional>
#include <memory>

// The debounce countdown of an AutosaveController, behind an interface so that tests can fire it by hand
// instead of waiting.
class AutosaveTimer
{
public:
    virtual ~AutosaveTimer() = default;

    // Starts the countdown; `timeout` runs once on the calling thread's event loop unless cancel() comes first.
    // Starting again replaces the running countdown.
    virtual void start(std::chrono::milliseconds delay, std::function<void()> timeout) = 0;
    virtual void cancel() = 0;
    virtual bool isActive() const = 0;

    // The real countdown. It measures the delay on a clock that keeps counting while the computer is suspended,
    // so a draft whose delay passed during a suspend is saved right after waking, not a full delay later.
    static std::unique_ptr<AutosaveTimer> createDefault();
};
