/*
 * Holds the manual pages under packaging to what the program and its example file mention. One
 * test takes the option and variable names out of the --help output, the other takes the keys out
 * of the example definition, and both then search the page's text for them. The comparison runs
 * one way: a page may explain more than its source names.
 */
#include "tests/batch/BatchProcess.h"

#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <set>
#include <sstream>

using namespace vornel::test;

namespace {

// A page as a reader sees its words: roff's escaped hyphens are plain ones.
std::string pageText(const std::string& page) {
    // A page that cannot be opened comes back as an empty string, which both callers refuse before
    // searching it.
    std::ifstream in(std::string(VORNEL_SOURCE_DIR) + "/packaging/" + page);
    std::stringstream text;
    text << in.rdbuf();
    std::string s = text.str();
    // Each pass removes one backslash and resumes at the hyphen left behind, so \-\-check becomes
    // --check.
    for (size_t at = 0; (at = s.find("\\-", at)) != std::string::npos;) s.replace(at, 2, "-");
    return s;
}

// Collects the first capture group of each match, so a pattern needs one; the set folds names that
// help repeats.
std::set<std::string> matches(const std::string& text, const std::regex& pattern) {
    std::set<std::string> found;
    for (std::sregex_iterator it(text.begin(), text.end(), pattern), end; it != end; ++it)
        found.insert(it->str(1));
    return found;
}

} // namespace

// What --help offers, the page must explain: options and environment variables.
TEST(ManPage, BatchPageCoversEverythingHelpNames) {
    BatchResult help = runBatch({"--help"});
    ASSERT_EQ(help.status, 0) << help.err;
    const std::string page = pageText("man/vornel-batch.1");
    ASSERT_FALSE(page.empty());

    struct Kind {
        const char* what;
        std::regex inHelp;
    };
    // The option pattern wants a space, bracket or start ahead of the two hyphens and leaves it
    // out of the group: "[--check]" gives "--check".
    const Kind kinds[] = {
        {"option", std::regex(R"((?:^|[\s\[(])(--[a-z][a-z-]*))")},
        {"environment variable", std::regex(R"(\b(VORNEL_[A-Z_]+))")},
    };
    for (const auto& kind : kinds) {
        const auto named = matches(help.out, kind.inHelp);
        // A pattern that matched nothing would leave the loop below with nothing to check, and the
        // test would pass emptily.
        EXPECT_FALSE(named.empty()) << kind.what;
        for (const auto& name : named)
            EXPECT_NE(page.find(name), std::string::npos)
                << "vornel-batch --help names the " << kind.what << " " << name
                << ", packaging/man/vornel-batch.1 does not";
    }
}

// The definition page explains every key of the example it points to.
TEST(ManPage, DefinitionPageCoversEveryKeyOfTheExample) {
    std::ifstream example(std::string(VORNEL_SOURCE_DIR) + "/packaging/dbxconnections.ini.example");
    const std::string page = pageText("man/vornel-definition.5");
    ASSERT_FALSE(page.empty());
    std::string line;
    int keys = 0;
    while (std::getline(example, line)) {
        if (line.empty() || line[0] == ';' || line[0] == '[') continue;
        // The key is what stands before the first '='; a line without one is taken whole.
        const std::string key = line.substr(0, line.find('='));
        ++keys;
        EXPECT_NE(page.find(".B " + key), std::string::npos)
            << "key " << key << " has no entry in packaging/man/vornel-definition.5";
    }
    // Fails when the example could not be opened or held no keys, since the loop would then have
    // checked nothing.
    EXPECT_GT(keys, 0);
}
