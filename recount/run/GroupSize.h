#pragma once

#include <chrono>
#include <cstddef>

namespace vornel::recount {

// How many writes go in one group. A group is one execution on the server, so a till
// waits on a row it holds for about that execution, the journal's flush and the commit,
// whatever the link: the group may grow as long as the server's own share of the
// execution stays small. That share is what an execution takes beyond the quickest one
// seen, which is mostly the link's round trips.
class GroupSize {
public:
    // Server time a group may add to the wait of a till on one of its rows.
    static constexpr std::chrono::milliseconds kServerShare{10};
    static constexpr size_t kFirst = 32;
    static constexpr size_t kLeast = 8;

    explicit GroupSize(size_t most) : most_(most), size_(kFirst < most ? kFirst : most) {}

    size_t rows() const { return size_; }
    // How long a group of `rows` took to execute.
    void took(size_t rows, std::chrono::steady_clock::duration execution);

private:
    size_t most_;
    size_t size_;
    std::chrono::steady_clock::duration quickest_ = std::chrono::steady_clock::duration::max();
};

} // namespace vornel::recount
