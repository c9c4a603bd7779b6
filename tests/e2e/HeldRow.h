#pragma once

#include "db/SqlConnection.h"

#include <filesystem>
#include <future>
#include <string>
#include <thread>

namespace vornel::test {

// One product in two warehouses, its balances off (99) and lending lines in both: a
// correction writes W1's lent quantity, then W2's, whose row a HeldRow may hold.
inline constexpr const char* kTwoWarehouseStock = R"(
    INSERT INTO STOCK_ITEM VALUES ('W1', 'Main');
    INSERT INTO STOCK_ITEM VALUES ('W2', 'Second');
    INSERT INTO PRODUCT VALUES ('P1', 'Tea', 'Y', 'N', 1, 0, 0, 0);
    INSERT INTO STORE_QTY VALUES ('P1', 'W1', 10, 99, 99);
    INSERT INTO STORE_QTY VALUES ('P1', 'W2', 0, 99, 99);
    INSERT INTO LEND_SUB VALUES ('P1', 'W1', 1, '2024/05/02');
    INSERT INTO LEND_SUB VALUES ('P1', 'W2', 2, '2024/05/02');
)";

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
