#include "recount/run/GroupSize.h"

#include <algorithm>

namespace vornel::recount {

void GroupSize::took(size_t rows, std::chrono::steady_clock::duration execution) {
    quickest_ = std::min(quickest_, execution);
    // A short group says little of what a full one costs.
    if (rows < size_) return;
    const auto serverShare = execution - quickest_;
    if (serverShare < kServerShare / 2) size_ = std::min(most_, size_ * 2);
    else if (serverShare > kServerShare) size_ = std::max(kLeast, size_ / 2);
}

} // namespace vornel::recount
