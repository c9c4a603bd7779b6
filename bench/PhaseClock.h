#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <string_view>

namespace vornel::bench {

// The stretches of one on-hand correction run, in the order they come.
enum class Phase { Preparation, LentPasses, LentRollUp, OnHandPasses, OnHandRollUp };
inline constexpr size_t kPhaseCount = 5;

// What a statement does, told from its text.
enum class StatementKind { ViewLookup, DropView, CreateView, SumQuery, BalanceWrite, Other };
inline constexpr size_t kKindCount = 6;

StatementKind classify(std::string_view sql);
const char* phaseName(Phase phase);
const char* kindName(StatementKind kind);

struct Tally {
    std::uint64_t count = 0;
    std::chrono::nanoseconds time{0};
};

// Wall time per phase, and statements with their time per phase and kind. The window
// moves it from phase to phase; the connection's observer feeds it statements.
class PhaseClock {
public:
    using Clock = std::chrono::steady_clock;

    void start();
    void enter(Phase phase);
    void stop();
    Phase current() const { return current_; }

    void statement(std::string_view sql, std::chrono::nanoseconds took);

    std::chrono::nanoseconds wall(Phase phase) const { return wall_[index(phase)]; }
    std::chrono::nanoseconds total() const;
    const Tally& tally(Phase phase, StatementKind kind) const {
        return tallies_[index(phase)][static_cast<size_t>(kind)];
    }

private:
    static size_t index(Phase phase) { return static_cast<size_t>(phase); }

    Phase current_ = Phase::Preparation;
    Clock::time_point since_{};
    bool running_ = false;
    std::array<std::chrono::nanoseconds, kPhaseCount> wall_{};
    std::array<std::array<Tally, kKindCount>, kPhaseCount> tallies_{};
};

} // namespace vornel::bench
