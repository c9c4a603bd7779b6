#include "tests/batch/BatchProcess.h"
#include "tests/batch/DriftedStock.h"
#include "tests/batch/ReportPage.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <sys/stat.h>
#include <unistd.h>

using namespace vornel::test;
using ::testing::HasSubstr;
using ::testing::Not;
namespace fs = std::filesystem;

namespace {

// Four stores: one drifted, one corrected before (clean), one whose definition lacks its
// section, one whose server does not answer.
class FleetTest : public ::testing::Test {
protected:
    FleetTest() {
        fs::remove_all(folder);
        fs::create_directories(folder / "stores");
        fillDriftedStock(drifted);
        fillDriftedStock(clean);
        const BatchResult corrected = runBatch({"correct", "--connections", clean.definitionFile().string(), "--journal-dir",
                                                (folder / "journals").string()});
        EXPECT_EQ(corrected.status, 0) << corrected.err;
        fs::copy_file(drifted.definitionFile(), folder / "stores" / "drifted.ini");
        fs::copy_file(clean.definitionFile(), folder / "stores" / "clean.ini");
        std::ofstream(folder / "stores" / "broken.ini") << "[Other]\nDatabase=x\n";
        std::ofstream(folder / "stores" / "offline.ini")
            << "[Kestrune]\nDriverName=Interbase\nDatabase=127.0.0.1/1:/tmp/vornel-none.fdb\n"
            << "User_Name=SYSDBA\nPassword=" << testPassword() << "\n";
        // The single-store default definition is no store of the fleet.
        fs::copy_file(drifted.definitionFile(), folder / "stores" / "dbxconnections.ini");
        for (const auto& entry : fs::directory_iterator(folder / "stores"))
            fs::permissions(entry.path(), fs::perms::owner_read | fs::perms::owner_write);
    }
    ~FleetTest() override { fs::remove_all(folder); }

    BatchResult fleet(std::vector<std::string> arguments) {
        arguments.insert(arguments.begin(), {"--fleet", (folder / "stores").string()});
        arguments.insert(arguments.end(), {"--journal-dir", (folder / "journals").string()});
        return runBatch(arguments);
    }

    const fs::path folder = fs::temp_directory_path() / ("vornel-fleet-test-" + std::to_string(::getpid()));
    TestDatabase drifted{"fleet_drifted"};
    TestDatabase clean{"fleet_clean"};
};

TEST_F(FleetTest, EachStoreEndsOnItsOwnAndTheWorstStatusWins) {
    const DatabaseContents before = contents(drifted);
    const fs::path reports = folder / "reports";
    const BatchResult run = fleet({"--check", "--jobs", "2", "--report-dir", reports.string(), "--format", "json"});
    EXPECT_EQ(run.status, 1) << run.err;
    EXPECT_EQ(contents(drifted), before);

    const QJsonObject summary = QJsonDocument::fromJson(QByteArray::fromStdString(run.out)).object();
    EXPECT_EQ(summary["command"].toString(), "fleet");
    std::map<std::string, QJsonObject> stores;
    for (const auto& item : summary["stores"].toArray())
        stores[item.toObject()["store"].toString().toStdString()] = item.toObject();
    ASSERT_EQ(stores.size(), 4u) << run.out;
    EXPECT_EQ(stores["clean"]["state"].toString(), "clean");
    EXPECT_EQ(stores["clean"]["values_differing"].toInt(), 0);
    EXPECT_EQ(stores["drifted"]["state"].toString(), "drift");
    EXPECT_EQ(stores["drifted"]["exit_status"].toInt(), 3);
    EXPECT_THAT(stores["broken"]["message"].toString().toStdString(), HasSubstr("[Kestrune]"));
    EXPECT_FALSE(stores["offline"]["message"].toString().isEmpty());
    for (const char* failed : {"broken", "offline"}) EXPECT_EQ(stores[failed]["state"].toString(), "failed") << failed;

    // The drifted store's report is what its own check writes.
    const BatchResult single = runBatch({"--check", "--format", "json", "--connections", drifted.definitionFile().string()});
    EXPECT_EQ(stores["drifted"]["values_differing"].toInt(),
              QJsonDocument::fromJson(QByteArray::fromStdString(single.out))["values_differing"].toInt());
    EXPECT_EQ(readFile(stores["drifted"]["report"].toString().toStdString().replace(
                  stores["drifted"]["report"].toString().size() - 4, 4, "json")),
              single.out);

    // The index: a bar per store, each store's page linked beside it.
    std::string index;
    for (const auto& entry : fs::directory_iterator(reports))
        if (entry.path().filename().string().rfind("fleet-", 0) == 0 && entry.path().extension() == ".html")
            index = readFile(entry.path());
    EXPECT_EQ(chartBars(index, "store-values").size(), 4u);
    EXPECT_THAT(index, HasSubstr("href=\"./" + fs::path(stores["drifted"]["report"].toString().toStdString()).filename().string()));

    // No password anywhere: not on the console, not in a report, page or log. The test
    // databases' folder may hold the test password in its name: it is no leak.
    const std::string password = testPassword();
    auto withoutTestFolder = [&](std::string text) {
        const std::string testFolder = drifted.folder().parent_path().string();
        for (size_t at = text.find(testFolder); at != std::string::npos; at = text.find(testFolder, at))
            text.erase(at, testFolder.size());
        return text;
    };
    EXPECT_THAT(withoutTestFolder(run.out + run.err), Not(HasSubstr(password)));
    for (const auto& entry : fs::directory_iterator(reports))
        EXPECT_THAT(withoutTestFolder(readFile(entry.path())), Not(HasSubstr(password))) << entry.path();
    EXPECT_THAT(run.err, HasSubstr("summary: 4 stores: "));
}

TEST_F(FleetTest, SummaryFormsAgree) {
    const BatchResult text = fleet({"--check"});
    const BatchResult csv = fleet({"--check", "--format", "csv"});
    EXPECT_EQ(text.status, 1);
    EXPECT_EQ(csv.status, 1);
    const std::vector<std::string> rows = lines(csv.out);
    ASSERT_EQ(rows.size(), 5u) << csv.out;
    EXPECT_EQ(rows[0], "store,state,values_differing,seconds,file,message");
    // By name, as the table lists them.
    for (const char* store : {"broken,failed", "clean,clean,0", "drifted,drift", "offline,failed"})
        EXPECT_THAT(csv.out, HasSubstr(std::string("\r\n") + store));
    EXPECT_THAT(text.out, HasSubstr("drifted  drift"));
}

TEST_F(FleetTest, ExplanationRunsInEveryStoreThatHasTheProduct) {
    const fs::path reports = folder / "reports";
    const BatchResult run = fleet({"--explain", "P1", "--format", "csv", "--report-dir", reports.string()});
    EXPECT_EQ(run.status, 1) << run.err;
    for (const char* store : {"clean,explained", "drifted,explained", "broken,failed", "offline,failed"})
        EXPECT_THAT(run.out, HasSubstr(std::string("\r\n") + store));
    // Each store's page is what its own explanation writes.
    const BatchResult single = runBatch({"--explain", "P1", "--format", "json", "--connections",
                                         drifted.definitionFile().string()});
    bool found = false;
    for (const auto& entry : fs::directory_iterator(reports))
        if (entry.path().filename().string().rfind("drifted-", 0) == 0 && entry.path().extension() == ".json") {
            EXPECT_EQ(readFile(entry.path()), single.out);
            found = true;
        }
    EXPECT_TRUE(found);
}

// What a folder or list may hold besides definitions: a name no file or link may carry, a
// folder, a FIFO, a dangling link, a device. Each is a failed store of the summary, at
// once; nothing is left out, waited for or read without end, and no page links a name
// that could be a script. A definition others can read is said on the fleet's own output.
TEST(FleetInput, EveryDefinitionFoundIsRunOrFailedAndNoneIsALink) {
    TestDatabase good{"fleet_hostile"};
    const fs::path folder = good.folder() / "hostile-fleet";
    fs::remove_all(folder);
    fs::create_directories(folder / "stores" / "folder.ini");
    fs::copy_file(good.definitionFile(), folder / "stores" / "good.ini");
    fs::permissions(folder / "stores" / "good.ini", fs::perms::owner_read | fs::perms::owner_write |
                                                        fs::perms::group_read | fs::perms::others_read);
    fs::copy_file(good.definitionFile(), folder / "stores" / "javascript:alert(1)%2F%2F.ini");
    ASSERT_EQ(::mkfifo((folder / "stores" / "fifo.ini").c_str(), 0600), 0);
    fs::create_symlink(folder / "nowhere.ini", folder / "stores" / "dangling.ini");
    std::ofstream(folder / "list") << "stores/good.ini\n/dev/zero\nstores/fifo.ini\nstores/dangling.ini\n"
                                   << "stores/javascript:alert(1)%2F%2F.ini\n";

    const std::map<std::string, std::string> expected{
        {"good", "clean"}, {"folder", "failed"}, {"fifo", "failed"}, {"dangling", "failed"},
        {"javascript:alert(1)%2F%2F", "failed"}, {"zero", "failed"}};
    for (const fs::path& source : {folder / "stores", folder / "list"}) {
        SCOPED_TRACE(source.string());
        const fs::path reports = folder / ("reports-" + source.filename().string());
        const BatchResult run =
            runBatch({"--fleet", source.string(), "--check", "--format", "csv", "--report-dir", reports.string()});
        EXPECT_EQ(run.status, 1) << run.err;
        size_t listed = 0;
        for (const std::string& row : lines(run.out)) {
            const std::string store = row.substr(0, row.find(','));
            if (!expected.count(store)) continue;
            ++listed;
            EXPECT_THAT(row, HasSubstr("," + expected.at(store) + ",")) << row;
        }
        EXPECT_EQ(listed, 5u) << run.out;
        EXPECT_THAT(run.err, HasSubstr("fleet: good: warning: "));

        std::string index;
        for (const auto& entry : fs::directory_iterator(reports)) {
            EXPECT_THAT(entry.path().filename().string(), Not(HasSubstr(":"))) << "a file of the rejected name";
            if (entry.path().filename().string().rfind("fleet-", 0) == 0 && entry.path().extension() == ".html")
                index = readFile(entry.path());
        }
        const std::regex link(R"re(href="([^"]*)")re");
        size_t links = 0;
        for (auto at = std::sregex_iterator(index.begin(), index.end(), link); at != std::sregex_iterator(); ++at, ++links)
            EXPECT_TRUE(std::regex_match((*at)[1].str(), std::regex(R"(\./[A-Za-z0-9_@][A-Za-z0-9._@-]*)")))
                << (*at)[1].str();
        EXPECT_EQ(links, 1u) << "only the good store's report";
        // Script runs by its hash alone, not because it stands in the page.
        EXPECT_TRUE(std::regex_search(index, std::regex(R"(script-src 'sha256-[A-Za-z0-9+/]+=*'")"))) << index;
    }
    // A list that never ends is refused before it is read.
    ::mkfifo((folder / "list-fifo").c_str(), 0600);
    const BatchResult fifo = runBatch({"--fleet", (folder / "list-fifo").string(), "--check"});
    EXPECT_EQ(fifo.status, 1);
    EXPECT_THAT(fifo.err, HasSubstr("is a FIFO, not a regular file"));
    fs::remove_all(folder);
}

} // namespace
