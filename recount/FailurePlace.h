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

// Runs `work`; a failure comes out as the same failure with "place: " in front of its
// message, so that an operator learns where the run stopped.
template <typename Work>
void at(const std::string& place, Work&& work) {
    try {
        work();
    } catch (db::Failure& failure) {
        failure.addPlace(place);
        throw;
    } catch (...) {
        std::exception_ptr failure = std::current_exception();
        std::rethrow_exception(withMessage(failure, place + ": " + messageOf(failure)));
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
