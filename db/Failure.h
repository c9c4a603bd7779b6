#pragma once

#include <stdexcept>
#include <string>

namespace vornel::db {

// The base of the program's own failures. On its way up a failure's message gains where
// it happened, while the failure keeps its type and what it carries (a DbError its
// server codes), so that a caller can still tell a conflict from a fault.
class Failure : public std::runtime_error {
public:
    explicit Failure(const std::string& message) : std::runtime_error(message), message_(message) {}

    const char* what() const noexcept override { return message_.c_str(); }

    // "place: message".
    void addPlace(const std::string& place) { message_ = place + ": " + message_; }
    void setMessage(std::string message) { message_ = std::move(message); }

private:
    std::string message_;
};

} // namespace vornel::db
