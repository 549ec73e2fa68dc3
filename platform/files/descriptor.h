#pragma once

#include <unistd.h>
#include <utility>

namespace vorna {

// Owns one file descriptor and closes it on every way out, unless it is released first.
class DescriptorGuard {
public:
    explicit DescriptorGuard(int descriptor = -1) : descriptor_(descriptor) {}
    ~DescriptorGuard() { reset(); }
    DescriptorGuard(const DescriptorGuard&) = delete;
    DescriptorGuard& operator=(const DescriptorGuard&) = delete;
    DescriptorGuard(DescriptorGuard&& other) noexcept : descriptor_(other.release()) {}
    DescriptorGuard& operator=(DescriptorGuard&& other) noexcept {
        reset(other.release());
        return *this;
    }

    int get() const { return descriptor_; }
    bool open() const { return descriptor_ >= 0; }
    // Gives the descriptor up to the caller, who closes it.
    int release() { return std::exchange(descriptor_, -1); }
    // Closes the descriptor held, if any, and holds `descriptor` instead.
    void reset(int descriptor = -1) {
        if (descriptor_ >= 0) {
            ::close(descriptor_);
        }
        descriptor_ = descriptor;
    }

private:
    int descriptor_;
};

} // namespace vorna
