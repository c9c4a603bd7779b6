#pragma once

#include "db/SqlConnection.h"

#include <filesystem>
#include <future>
#include <string>
#include <thread>

namespace vornel::test {

// A till's open transaction holding one row until the object is gone; then rolled back,
// so nothing of the till's stays.
class HeldRow {
public:
    HeldRow(const std::filesystem::path& definition, std::string update) {
        std::promise<void> holding;
        till_ = std::thread([this, definition, update, &holding] {
            struct LetGo {};
            bool held = false;
            try {
                db::SqlConnection connection(definition);
                connection.transaction([&](const db::SqlConnection::QueryFn& query) {
                    query(update, {});
                    held = true;
                    holding.set_value();
                    letGo_.get_future().wait();
                    throw LetGo{};
                });
            } catch (const LetGo&) {
            } catch (...) {
                if (!held) holding.set_exception(std::current_exception());
            }
        });
        try {
            holding.get_future().get();
        } catch (...) {
            till_.join();
            throw;
        }
    }
    ~HeldRow() {
        letGo_.set_value();
        till_.join();
    }

private:
    std::promise<void> letGo_;
    std::thread till_;
};

} // namespace vornel::test
