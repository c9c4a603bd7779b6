#pragma once

#include <QString>

#include <functional>

namespace vornel::app {

// Every handler of the window runs through here. What escapes a handler goes to the
// general error report; a close request waits until the outermost handler has returned.
class HandlerDispatcher {
public:
    using Report = std::function<void(const QString& message)>;
    using Close = std::function<void()>;

    HandlerDispatcher(Report report, Close close)
        : report_(std::move(report)), close_(std::move(close)) {}

    void dispatch(const std::function<void()>& handler);

    // A second request before the close is carried out changes nothing.
    void requestClose() { closePending_ = true; }
    bool closePending() const { return closePending_; }
    bool insideHandler() const { return depth_ > 0; }
    // Whether any handler has ended in an error.
    bool anyFailed() const { return anyFailed_; }

private:
    Report report_;
    Close close_;
    int depth_ = 0;
    bool closePending_ = false;
    bool closed_ = false;
    bool anyFailed_ = false;
};

} // namespace vornel::app
