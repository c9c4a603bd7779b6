#include "tests/batch/BatchProcess.h"
#include "tests/batch/DriftedStock.h"
#include "tests/batch/ReportPage.h"

#include "batch/commands/Commands.h"
#include "batch/commands/FleetRun.h"
#include "batch/commands/FleetStoreSettings.h"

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

// Each store of a fleet's JSON summary, by name.
std::map<std::string, QJsonObject> storesOf(const std::string& json) {
    std::map<std::string, QJsonObject> stores;
    for (const auto& item : QJsonDocument::fromJson(QByteArray::fromStdString(json))["stores"].toArray())
        stores[item.toObject()["store"].toString().toStdString()] = item.toObject();
    return stores;
}

// What a single run said last as its own error, without the program's name.
std::string lastError(const std::string& err) {
    std::string last;
    for (const std::string& line : lines(err))
        if (line.rfind("vornel-batch: ", 0) == 0) last = line.substr(14);
    return last;
}

std::string withoutPath(std::string text, const std::string& path, const std::string& shown) {
    for (size_t at = text.find(path); at != std::string::npos; at = text.find(path, at + shown.size()))
        text.replace(at, path.size(), shown);
    return text;
}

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

// A correction --max-changes refuses changes nothing and reads as refused, with the
// single store's status 4, not as a failure.
TEST_F(FleetTest, StoreRefusedByMaxChangesIsRefusedNotFailed) {
    const DatabaseContents before = contents(drifted);
    const fs::path list = folder / "two.list";
    std::ofstream(list) << (folder / "stores" / "drifted.ini").string() << "\n"
                        << (folder / "stores" / "clean.ini").string() << "\n";
    const BatchResult run = runBatch({"--fleet", list.string(), "--max-changes", "1", "--format", "json",
                                      "--journal-dir", (folder / "journals").string()});
    EXPECT_EQ(run.status, 4) << run.err;
    EXPECT_EQ(contents(drifted), before);
    std::map<std::string, QJsonObject> stores;
    for (const auto& item : QJsonDocument::fromJson(QByteArray::fromStdString(run.out))["stores"].toArray())
        stores[item.toObject()["store"].toString().toStdString()] = item.toObject();
    EXPECT_EQ(stores["drifted"]["state"].toString(), "refused") << run.out;
    EXPECT_EQ(stores["drifted"]["exit_status"].toInt(), 4);
    EXPECT_EQ(stores["clean"]["state"].toString(), "corrected");
}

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
    EXPECT_EQ(rows[0], "store,state,values_differing,seconds,file,message,concerning");
    // By name, as the table lists them.
    for (const char* store : {"broken,failed", "clean,clean,0", "drifted,drift", "offline,failed"})
        EXPECT_THAT(csv.out, HasSubstr(std::string("\r\n") + store));
    EXPECT_THAT(text.out, HasSubstr("drifted  drift"));
}

TEST_F(FleetTest, ExplanationRunsInEveryStoreThatHasTheProduct) {
    const fs::path reports = folder / "reports";
    const BatchResult run = fleet({"--explain", "T100", "--format", "csv", "--report-dir", reports.string()});
    EXPECT_EQ(run.status, 1) << run.err;
    for (const char* store : {"clean,explained", "drifted,explained", "broken,failed", "offline,failed"})
        EXPECT_THAT(run.out, HasSubstr(std::string("\r\n") + store));
    // Each store's page is what its own explanation writes.
    const BatchResult single = runBatch({"--explain", "T100", "--format", "json", "--connections",
                                         drifted.definitionFile().string()});
    bool found = false;
    for (const auto& entry : fs::directory_iterator(reports))
        if (entry.path().filename().string().rfind("drifted-", 0) == 0 && entry.path().extension() == ".json") {
            EXPECT_EQ(readFile(entry.path()), single.out);
            found = true;
        }
    EXPECT_TRUE(found);
}

// What a folder or list may hold besides definitions: a name no file or link may carry, the
// fleet's own name, a folder, a FIFO, a dangling link, a device. Each is a failed store of the summary, at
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
    // Its pages would overwrite the fleet's own index.
    fs::copy_file(good.definitionFile(), folder / "stores" / "fleet.ini");
    ASSERT_EQ(::mkfifo((folder / "stores" / "fifo.ini").c_str(), 0600), 0);
    fs::create_symlink(folder / "nowhere.ini", folder / "stores" / "dangling.ini");
    std::ofstream(folder / "list") << "stores/good.ini\n/dev/zero\nstores/fifo.ini\nstores/dangling.ini\n"
                                   << "stores/javascript:alert(1)%2F%2F.ini\nstores/fleet.ini\n";

    const std::map<std::string, std::string> expected{
        {"good", "clean"}, {"folder", "failed"}, {"fifo", "failed"}, {"dangling", "failed"},
        {"javascript:alert(1)%2F%2F", "failed"}, {"zero", "failed"}, {"fleet", "failed"}};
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
        EXPECT_EQ(listed, 6u) << run.out;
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

// A store's own NAME.conf decides its limits as the single-store units' settings do: its
// VORNEL_NOTIFY_DRIFT and VORNEL_MAX_CHANGES win over the command line's, quoted as
// systemd reads them; given empty they leave the store without one. The row and the JSON
// say which limit decided, and where it came from.
TEST_F(FleetTest, EachStoresSettingsFileDecidesItsLimits) {
    const fs::path stores = folder / "limits";
    fs::create_directories(stores);
    // Three stores on one drifted database, run one after the other in name order.
    for (const char* name : {"a-own", "b-none", "c-default"}) {
        fs::copy_file(drifted.definitionFile(), stores / (std::string(name) + ".ini"));
        fs::permissions(stores / (std::string(name) + ".ini"), fs::perms::owner_read | fs::perms::owner_write);
    }
    std::ofstream(stores / "a-own.conf") << "# this store's limits\nVORNEL_NOTIFY_DRIFT=\"2\"\nOTHER=x\n"
                                         << "VORNEL_MAX_CHANGES = '2'\n";
    std::ofstream(stores / "b-none.conf") << "VORNEL_NOTIFY_DRIFT=\nVORNEL_MAX_CHANGES=\n";
    const std::string journals = (folder / "journals").string();

    const BatchResult check = runBatch({"--fleet", stores.string(), "--check", "--notify-drift", "1", "--format", "json"});
    EXPECT_EQ(check.status, 3) << check.err;
    auto rows = storesOf(check.out);
    ASSERT_EQ(rows.size(), 3u) << check.out;
    const int drift = rows["a-own"]["values_differing"].toInt();
    ASSERT_GT(drift, 2);
    EXPECT_TRUE(rows["a-own"]["concerning"].toBool());
    EXPECT_EQ(rows["a-own"]["notify_drift"].toInt(), 2);
    EXPECT_EQ(rows["a-own"]["settings"].toString(), "a-own.conf");
    EXPECT_EQ(rows["a-own"]["message"].toString().toStdString(),
              std::to_string(drift) + " values differ, more than VORNEL_NOTIFY_DRIFT=2 in a-own.conf");
    EXPECT_FALSE(rows["b-none"]["concerning"].toBool());
    EXPECT_TRUE(rows["b-none"]["notify_drift"].isNull());
    EXPECT_TRUE(rows["b-none"]["message"].isNull());
    EXPECT_TRUE(rows["c-default"]["concerning"].toBool());
    EXPECT_TRUE(rows["c-default"]["settings"].isNull());
    EXPECT_THAT(rows["c-default"]["message"].toString().toStdString(), HasSubstr("more than --notify-drift 1"));
    for (const auto& [name, row] : rows) EXPECT_EQ(row["state"].toString(), "drift") << name;
    // The CSV says it last on each line, where a line-by-line reader finds it.
    const BatchResult csv = runBatch({"--fleet", stores.string(), "--check", "--notify-drift", "1", "--format", "csv"});
    for (const char* row : {"a-own,drift,", "b-none,drift,", "c-default,drift,"}) {
        SCOPED_TRACE(row);
        const std::vector<std::string> all = lines(csv.out);
        const auto line = std::find_if(all.begin(), all.end(), [&](const std::string& l) { return l.rfind(row, 0) == 0; });
        ASSERT_NE(line, all.end()) << csv.out;
        EXPECT_EQ(line->substr(line->rfind(',') + 1), std::string(row) == "b-none,drift," ? "false" : "true");
    }

    const DatabaseContents before = contents(drifted);
    const BatchResult run = runBatch({"--fleet", stores.string(), "--max-changes", "1", "--jobs", "1", "--format", "json",
                                      "--journal-dir", journals});
    EXPECT_EQ(run.status, 4) << run.err;
    rows = storesOf(run.out);
    EXPECT_EQ(rows["a-own"]["state"].toString(), "refused");
    EXPECT_EQ(rows["a-own"]["exit_status"].toInt(), 4);
    EXPECT_EQ(rows["a-own"]["max_changes"].toInt(), 2);
    EXPECT_THAT(rows["a-own"]["message"].toString().toStdString(),
                HasSubstr("more than --max-changes 2; nothing changed (see them with --check); "
                          "VORNEL_MAX_CHANGES=2 in a-own.conf"));
    // Its own empty limit lets it change what the command line's 1 would refuse.
    EXPECT_EQ(rows["b-none"]["state"].toString(), "corrected") << run.out;
    EXPECT_EQ(rows["b-none"]["values_changed"].toInt(), drift);
    EXPECT_TRUE(rows["b-none"]["max_changes"].isNull());
    EXPECT_EQ(rows["c-default"]["max_changes"].toInt(), 1);
    EXPECT_NE(contents(drifted), before);
}

// A settings file that cannot be read as one, or a value that is not a count, fails its
// own store alone, with a message naming the file and line; nothing is waited for.
TEST(FleetSettings, SettingsThatCannotBeReadFailTheirStoreAlone) {
    TestDatabase database{"fleet_settings"};
    const fs::path stores = database.folder() / "stores";
    fs::create_directories(stores);
    struct Case {
        const char* store;
        std::string conf; // empty: made below
        std::string message;
    };
    const std::vector<Case> cases{
        {"letters", "VORNEL_MAX_CHANGES=5x\n", "letters.conf line 1: VORNEL_MAX_CHANGES=\"5x\" is not a count (0, 1, 2, ...)"},
        {"negative", "# limits\n\nVORNEL_NOTIFY_DRIFT=-1\n", "negative.conf line 3: VORNEL_NOTIFY_DRIFT=\"-1\" is not a count"},
        // systemd reads no comment after a value: the value is "500   # refuse above".
        {"comment", "VORNEL_MAX_CHANGES=500   # refuse above\n", "comment.conf line 1: VORNEL_MAX_CHANGES=\"500   # refuse"},
        {"quoted", "A='x\ny'\nVORNEL_NOTIFY_DRIFT=\"1\n0\"\n", "quoted.conf line 3: VORNEL_NOTIFY_DRIFT=\"1\\x0a0\""},
        {"huge", "VORNEL_MAX_CHANGES=99999999999999999999\n", "huge.conf line 1"},
        {"fifo", "", "fifo.conf is a FIFO, not a regular file"},
        {"folder", "", "folder.conf is a folder, not a regular file"},
        {"large", "", "large.conf is larger than 1 MiB"},
        {"dangling", "", "cannot open the settings dangling.conf"},
        {"good", "export X=1\n VORNEL_NOTIFY_DRIFT = \"3\" \r\nVORNEL_MAX_CHANGES='12'\n", ""},
    };
    for (const Case& c : cases) {
        fs::copy_file(database.definitionFile(), stores / (std::string(c.store) + ".ini"));
        fs::permissions(stores / (std::string(c.store) + ".ini"), fs::perms::owner_read | fs::perms::owner_write);
        if (!c.conf.empty()) std::ofstream(stores / (std::string(c.store) + ".conf")) << c.conf;
    }
    ASSERT_EQ(::mkfifo((stores / "fifo.conf").c_str(), 0600), 0);
    fs::create_directories(stores / "folder.conf");
    std::ofstream(stores / "large.conf") << std::string(1024 * 1024 + 1, '#');
    fs::create_symlink(stores / "nowhere.conf", stores / "dangling.conf");

    const BatchResult run = runBatch({"--fleet", stores.string(), "--check", "--format", "json"});
    EXPECT_EQ(run.status, 1) << run.err;
    auto rows = storesOf(run.out);
    ASSERT_EQ(rows.size(), cases.size()) << run.out;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.store);
        const QJsonObject row = rows[c.store];
        if (c.message.empty()) {
            EXPECT_EQ(row["state"].toString(), "clean") << run.out;
            EXPECT_EQ(row["notify_drift"].toInt(), 3);
            EXPECT_EQ(row["max_changes"].toInt(), 12);
            continue;
        }
        EXPECT_EQ(row["state"].toString(), "failed");
        EXPECT_THAT(row["message"].toString().toStdString(), HasSubstr(c.message));
        EXPECT_THAT(row["message"].toString().toStdString(), Not(HasSubstr(stores.string())));
    }
    // Named where the administrator keeps them, the settings are read there.
    const fs::path settings = database.folder() / "settings";
    fs::create_directories(settings);
    std::ofstream(settings / "letters.conf") << "VORNEL_MAX_CHANGES=7\n";
    std::ofstream(settings / "good.conf") << "VORNEL_MAX_CHANGES=x\n";
    const BatchResult elsewhere =
        runBatch({"--fleet", stores.string(), "--check", "--settings", settings.string(), "--format", "json"});
    rows = storesOf(elsewhere.out);
    EXPECT_EQ(rows["letters"]["state"].toString(), "clean") << elsewhere.out;
    EXPECT_EQ(rows["letters"]["max_changes"].toInt(), 7);
    EXPECT_EQ(rows["fifo"]["state"].toString(), "clean");
    EXPECT_EQ(rows["good"]["message"].toString().toStdString(),
              (settings / "good.conf").string() + " line 1: VORNEL_MAX_CHANGES=\"x\" is not a count (0, 1, 2, ...)");
}

// The settings are read as systemd's EnvironmentFile= reads them, line by line.
TEST(FleetSettings, AssignmentsAreReadAsTheUnitsReadThem) {
    using vornel::batch::environmentAssignments;
    struct Case {
        std::string text;
        std::vector<std::tuple<std::string, std::string, int>> assignments; // name, value, line
    };
    const std::vector<Case> cases{
        {"A=1", {{"A", "1", 1}}},
        {"  A =  1 \t\n", {{"A", "1", 1}}},
        {"# c\n; c\nno equals sign\nB=2", {{"B", "2", 4}}},
        {"A=1 # no comment here", {{"A", "1 # no comment here", 1}}},
        {"A=\"x \\\" \\\\ \\$ \\` \\n y\"", {{"A", "x \" \\ $ ` \\n y", 1}}},
        {"A='a\\b \"c\"'", {{"A", "a\\b \"c\"", 1}}},
        {"A=a\\\nb\nB=\\ x\\ ", {{"A", "ab", 1}, {"B", " x ", 3}}},
        {"A=\"two\nlines\"\nB=3", {{"A", "two\nlines", 1}, {"B", "3", 3}}},
        {"A=\"5\"x 'y' ", {{"A", "5x 'y'", 1}}}, // a quote counts only where the value starts
        {"A=1\r\nB=2\r\n", {{"A", "1", 1}, {"B", "2", 2}}},
        {"A=\nB", {{"A", "", 1}}},
        {"A=1\nA=2", {{"A", "1", 1}, {"A", "2", 2}}},
        {"A=\"unended", {{"A", "unended", 1}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        std::vector<std::tuple<std::string, std::string, int>> read;
        for (const auto& a : environmentAssignments(c.text)) read.emplace_back(a.name, a.value, a.line);
        EXPECT_EQ(read, c.assignments);
    }
}

// Under the fleet unit the definitions are links in a temporary folder to private copies
// in the credentials folder, and the settings are read from where the administrator keeps
// them. No summary, page, JSON or log names either folder: a store goes by its name, its
// definition by its file name, its database as the definition names it.
TEST_F(FleetTest, NoOutputNamesTheTemporaryCopiesOfTheDefinitions) {
    const fs::path credentials = folder / "credentials";
    const fs::path settings = folder / "etc";
    fs::create_directories(credentials);
    fs::create_directories(settings);
    char linksTemplate[] = "/tmp/tmp.XXXXXXXXXX";
    ASSERT_NE(::mkdtemp(linksTemplate), nullptr);
    const fs::path links = linksTemplate;
    for (const char* store : {"drifted", "broken", "offline"}) {
        const fs::path copy = credentials / ("definitions_" + std::string(store) + ".ini");
        fs::copy_file(folder / "stores" / (std::string(store) + ".ini"), copy);
        fs::create_symlink(copy, links / (std::string(store) + ".ini"));
    }
    std::ofstream(settings / "drifted.conf") << "VORNEL_NOTIFY_DRIFT=1\n";
    std::ofstream(settings / "offline.conf") << "VORNEL_NOTIFY_DRIFT=one\n";
    const fs::path reports = folder / "reports";
    const BatchResult run = runBatch({"--fleet", links.string(), "--check", "--settings", settings.string(),
                                      "--report-dir", reports.string(), "--format", "json"});
    EXPECT_EQ(run.status, 1) << run.err;
    auto rows = storesOf(run.out);
    ASSERT_EQ(rows.size(), 3u) << run.out;
    EXPECT_EQ(rows["drifted"]["definition"].toString(), "drifted.ini");
    EXPECT_EQ(rows["drifted"]["database"].toString().toStdString(), drifted.databaseName());
    EXPECT_TRUE(rows["drifted"]["concerning"].toBool());
    EXPECT_EQ(rows["broken"]["message"].toString(), "Missing DriverName property: broken.ini has no [Kestrune] section");
    EXPECT_THAT(rows["offline"]["message"].toString().toStdString(), HasSubstr("offline.conf line 1"));

    std::vector<std::pair<std::string, std::string>> outputs{{"standard output", run.out}};
    for (const auto& entry : fs::directory_iterator(reports)) outputs.emplace_back(entry.path().string(), readFile(entry.path()));
    EXPECT_GE(outputs.size(), 6u); // the index and its JSON, a store's page and JSON, logs
    for (const auto& [name, text] : outputs) {
        EXPECT_THAT(text, Not(HasSubstr(links.string()))) << name;
        EXPECT_THAT(text, Not(HasSubstr(credentials.string()))) << name;
        EXPECT_THAT(text, Not(HasSubstr("definitions_"))) << name;
    }
    fs::remove_all(links);
}

// A broken store reads the same whatever the mode (check, correction, explanation) and
// wherever it is told (a single run's standard error, the fleet's row): one text, the
// fleet's naming the definition as its folder does. Duplicate balance rows stop a check
// (6) and a correction (1) with the same words; an explanation of one product, like a
// correction of one, sums the rows and explains.
TEST(FleetFailures, BrokenStoreReadsTheSameInEveryModeAndInTheFleet) {
    TestDatabase duplicates{"fleet_duplicates"};
    fillDriftedStock(duplicates);
    duplicates.exec("INSERT INTO STORE_QTY VALUES ('T300', 'A01 ', 0, 5, 1)");
    const auto before = quantities(duplicates);
    const fs::path folder = duplicates.folder() / "broken-fleet";
    const fs::path stores = folder / "stores";
    fs::create_directories(stores);
    const std::string definition = readFile(duplicates.definitionFile());
    std::ofstream(stores / "duplicates.ini") << definition;
    std::ofstream(stores / "login.ini") << withoutPath(definition, "Password=" + testPassword(), "Password=not-it");
    std::ofstream(stores / "nosection.ini") << "[Other]\nDatabase=x\n";
    std::ofstream(stores / "offline.ini") << "[Kestrune]\nDriverName=Interbase\nDatabase=127.0.0.1/1:/tmp/vornel-none.fdb\n"
                                          << "User_Name=SYSDBA\nPassword=" << testPassword() << "\n";
    for (const auto& entry : fs::directory_iterator(stores))
        fs::permissions(entry.path(), fs::perms::owner_read | fs::perms::owner_write);
    const std::string journals = (folder / "journals").string();

    struct Mode {
        const char* name;
        std::vector<std::string> arguments;
    };
    const Mode modes[] = {{"check", {"--check"}}, {"correction", {}}, {"explanation", {"--explain", "T300"}}};
    struct Store {
        const char* name;
        int statuses[3]; // check, correction, explanation
        const char* text; // in every failed mode's text
    };
    const Store broken[] = {
        {"nosection", {1, 1, 1}, "Missing DriverName property: "},
        {"login", {1, 1, 1}, "start-up (connecting to "},
        {"offline", {1, 1, 1}, "start-up (connecting to 127.0.0.1/1:/tmp/vornel-none.fdb): "},
        {"duplicates", {6, 1, 0}, "a product has more than one balance row in a warehouse ('T300' in 'A01 ': 2 rows); "
                                  "nothing was changed"},
    };
    std::map<std::string, std::string> fleetOut;
    for (const Mode& mode : modes) {
        std::vector<std::string> arguments{"--fleet", stores.string(), "--format", "json", "--journal-dir", journals};
        arguments.insert(arguments.end(), mode.arguments.begin(), mode.arguments.end());
        const BatchResult fleet = runBatch(arguments);
        EXPECT_EQ(fleet.status, 1) << mode.name << fleet.err;
        fleetOut[mode.name] = fleet.out;
    }
    for (const Store& store : broken) {
        SCOPED_TRACE(store.name);
        const fs::path file = stores / (std::string(store.name) + ".ini");
        std::string text; // the one text, from the first failed mode
        for (size_t m = 0; m < std::size(modes); ++m) {
            SCOPED_TRACE(modes[m].name);
            std::vector<std::string> arguments = modes[m].arguments;
            if (arguments.empty()) arguments.push_back("correct");
            arguments.insert(arguments.end(), {"--connections", file.string(), "--journal-dir", journals});
            const BatchResult single = runBatch(arguments);
            EXPECT_EQ(single.status, store.statuses[m]) << single.err;
            const QJsonObject row = storesOf(fleetOut[modes[m].name])[store.name];
            EXPECT_EQ(row["exit_status"].toInt(), store.statuses[m]) << fleetOut[modes[m].name];
            if (store.statuses[m] == 0) {
                EXPECT_EQ(row["state"].toString(), "explained");
                EXPECT_THAT(single.out, HasSubstr("2 balance rows"));
                continue;
            }
            const std::string said = lastError(single.err);
            EXPECT_THAT(said, HasSubstr(store.text));
            if (text.empty()) text = said;
            EXPECT_EQ(said, text);
            EXPECT_EQ(row["message"].toString().toStdString(), withoutPath(said, file.string(), file.filename().string()));
        }
    }
    // Every correction refused before it wrote.
    EXPECT_EQ(quantities(duplicates), before);
    fs::remove_all(folder);
}

// The fleet ends with its worst store's status: a failure over duplicate rows over a
// refused correction over drift over clean.
TEST(FleetStatus, WorstStoreDecides) {
    using namespace vornel::batch;
    auto status = [](std::initializer_list<int> statuses) {
        std::vector<StoreResult> results;
        for (int s : statuses) results.emplace_back().status = s;
        return fleetStatus(results);
    };
    EXPECT_EQ(status({kDone, kDone}), kDone);
    EXPECT_EQ(status({kDone, kDrift, kDone}), kDrift);
    EXPECT_EQ(status({kDrift, kTooManyChanges, kDrift}), kTooManyChanges);
    EXPECT_EQ(status({kTooManyChanges, kDuplicateBalanceRows, kDrift}), kDuplicateBalanceRows);
    EXPECT_EQ(status({kDuplicateBalanceRows, kFailed, kTooManyChanges}), kFailed);
    // A product missing in a store (2) fails the fleet.
    EXPECT_EQ(status({kDrift, kBadUsage}), kFailed);
}

// The fleet's own options go with the fleet only, and with the mode they serve.
TEST(FleetStatus, SettingsOptionsGoWithTheFleet) {
    const std::vector<std::vector<std::string>> refused{
        {"check", "--settings", "/etc/vornel"},
        {"check", "--notify-drift", "5"},
        {"fleet", "--notify-drift", "5"},
        {"fleet", "--check", "--notify-drift", "many"},
        {"fleet", "--check", "--settings="},
    };
    for (const auto& arguments : refused) {
        const BatchResult run = runBatch(arguments);
        EXPECT_EQ(run.status, 2) << arguments.back() << run.err;
        EXPECT_THAT(run.err, HasSubstr("Try \"vornel-batch --help\"")) << arguments.back();
    }
}

} // namespace
