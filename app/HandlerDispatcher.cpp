#include "app/HandlerDispatcher.h"

#include <exception>

namespace vornel::app {

void HandlerDispatcher::dispatch(const std::function<void()>& handler) {
    ++depth_;
    try {
        handler();
    } catch (const std::exception& e) {
        anyFailed_ = true;
        report_(QString::fromUtf8(e.what()));
    } catch (...) {
        anyFailed_ = true;
        report_(QStringLiteral("Unknown error"));
    }
    --depth_;
    // A modal box may run a nested handler; only the outermost one closes.
    if (depth_ == 0 && closePending_ && !closed_) {
        closed_ = true;
        close_();
    }
}

} // namespace vornel::app
