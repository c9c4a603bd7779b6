#pragma once

#include "db/Failure.h"

#include <exception>
#include <string>
#include <vector>

namespace vornel::recount {

// The same failure (same type, codes and statement) with another message; one not of the
// program's own (db::Failure) becomes a RecountError.
std::exception_ptr withMessage(const std::exception_ptr& failure, const std::string& message);

std::string messageOf(const std::exception_ptr& failure);

// Inside a catch block: the failure being handled, with "place: " in front of its message,
// so that an operator learns where the run stopped. It keeps its type, codes and statement.
std::exception_ptr failureAt(const std::string& place);
[[noreturn]] void rethrowAt(const std::string& place);

// Runs `work`; a failure comes out as rethrowAt(place) gives it.
template <typename Work>
void withPlace(const std::string& place, Work&& work) {
    try {
        work();
    } catch (...) {
        rethrowAt(place);
    }
}

// Failures of the stages of one pass, in the order they came. The first is the cause;
// it is raised with the later ones' messages after its own.
class StageFailures {
public:
    void add(std::exception_ptr failure) {
        if (failure) failures_.push_back(std::move(failure));
    }
    bool any() const { return !failures_.empty(); }
    void raiseIfAny() const;

private:
    std::vector<std::exception_ptr> failures_;
};

} // namespace vornel::recount
