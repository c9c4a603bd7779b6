#pragma once

#include <string_view>

namespace vornel::recount {

// What a run has to say: the log lines of its passes and roll-ups, and notices that an
// operator is to read before the run goes on. Texts are Big5 bytes.
class RunLog {
public:
    virtual ~RunLog() = default;

    virtual void line(std::string_view text) = 0;
    // Returns once the notice was shown (or at once where nobody is there to see it).
    virtual void notice(std::string_view text) = 0;
    // Whether every product's total is to be logged. When not, a pass may read only the
    // totals that can change a balance.
    virtual bool logsEveryProduct() const { return true; }
};

} // namespace vornel::recount
