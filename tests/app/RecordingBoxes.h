#pragma once

#include "app/MessageBoxes.h"

#include <QString>
#include <QWidget>

#include <chrono>
#include <optional>
#include <vector>

namespace vornel::test {

// Boxes that nobody has to press: each shown box is recorded and returns at once.
class RecordingBoxes final : public app::MessageBoxes {
public:
    struct Shown {
        QString title;
        QString text;
        bool overVisibleWindow;
        std::optional<std::chrono::seconds> closeAfter;
    };

    void error(QWidget* parent, const QString& title, const QString& message,
               std::optional<std::chrono::seconds> closeAfter) override {
        errors.push_back({title, message, parent && parent->isVisible(), closeAfter});
    }
    void notice(QWidget* parent, const QString& title, const QString& text) override {
        notices.push_back({title, text, parent && parent->isVisible(), std::nullopt});
    }

    std::vector<Shown> errors;
    std::vector<Shown> notices;
};

} // namespace vornel::test
