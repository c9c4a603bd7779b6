/*
 * Puts the place of a failure into its message while keeping its type. A db::Failure is caught by
 * reference and changed itself; anything else is replaced by a RecountError carrying the new text.
 */
#include "recount/FailurePlace.h"

#include "recount/RecountError.h"

namespace vornel::recount {

std::string messageOf(const std::exception_ptr& failure) {
    try {
        std::rethrow_exception(failure);
    } catch (const std::exception& e) {
        return e.what();
    } catch (...) {
        return "unknown failure";
    }
}

std::exception_ptr withMessage(const std::exception_ptr& failure, const std::string& message) {
    try {
        std::rethrow_exception(failure);
    } catch (db::Failure& own) {
        own.setMessage(message);
        return std::current_exception();
    } catch (...) {
        return std::make_exception_ptr(RecountError(message));
    }
}

// Needs an exception in handling: outside a catch block the bare throw would terminate the
// program.
std::exception_ptr failureAt(const std::string& place) {
    std::exception_ptr failure = std::current_exception();
    try {
        throw;
    } catch (db::Failure& own) {
        own.addPlace(place);
        return failure;
    } catch (...) {
        return withMessage(failure, place + ": " + messageOf(failure));
    }
}

void rethrowAt(const std::string& place) { std::rethrow_exception(failureAt(place)); }

void StageFailures::raiseIfAny() const {
    if (failures_.empty()) return;
    // Three failures A, B and C give "A; then: B; then: C", raised with the type of A.
    std::string message = messageOf(failures_.front());
    for (size_t i = 1; i < failures_.size(); ++i) message += "; then: " + messageOf(failures_[i]);
    std::rethrow_exception(withMessage(failures_.front(), message));
}

} // namespace vornel::recount
