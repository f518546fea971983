// Sets a flag for the length of a scope and clears it on every way out, also by an exception. The
// scheduler and the action manager mark their ticks with it, to refuse calls that would change the
// lists they are walking.
#pragma once

namespace Limelight::Support {

class ScopedFlag {
public:
    explicit ScopedFlag(bool& flag)
        : flag(flag) {
        flag = true;
    }
    ~ScopedFlag() { flag = false; }
    ScopedFlag(const ScopedFlag&) = delete;
    ScopedFlag& operator=(const ScopedFlag&) = delete;

private:
    bool& flag;
};

} // namespace Limelight::Support
