// A correction at a terminal shows what it would change and asks; only "y" writes.
#include "tests/batch/DriftedStockRuns.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <poll.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace vornel::test;
using ::testing::HasSubstr;
using ::testing::Not;

namespace {

struct TerminalRun {
    int status = -1;
    std::string screen; // standard output and error, as the terminal showed them
};

// Runs vornel-batch on a terminal of its own (a pseudo-terminal); once it asks, types
// `answer` (none: the terminal is closed for input, as Ctrl-D does).
TerminalRun onTerminal(const std::vector<std::string>& arguments, const std::optional<std::string>& answer) {
    int terminal = -1;
    // In the child, the new terminal becomes standard input, output and error, so the program
    // finds a terminal there and asks. The parent keeps the other end in `terminal`, through which
    // it reads the screen and types.
    const pid_t child = forkpty(&terminal, nullptr, nullptr, nullptr);
    if (child < 0) throw std::runtime_error("forkpty failed");
    if (child == 0) {
        // execv wants a null-terminated array of non-const pointers. They point into `arguments`,
        // which outlives the call.
        std::vector<char*> argv{const_cast<char*>(VORNEL_BATCH)};
        for (const std::string& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        ::unsetenv("VORNEL_CONNECTIONS");
        ::execv(VORNEL_BATCH, argv.data());
        ::_exit(127);
    }
    TerminalRun run;
    bool answered = false;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    for (;;) {
        pollfd p{terminal, POLLIN, 0};
        // Waits at most 200 ms at a time, so the deadline below is still checked while the program
        // prints nothing.
        if (::poll(&p, 1, 200) > 0) {
            char buffer[4096];
            const ssize_t n = ::read(terminal, buffer, sizeof buffer);
            if (n <= 0) break; // the program ended and closed its terminal
            run.screen.append(buffer, static_cast<size_t>(n));
        }
        // The whole screen so far is searched, not just the last read, because the question may
        // arrive split over two reads. The flag keeps the answer from being typed again each time
        // the old question is found.
        if (!answered && run.screen.find("[y/N] ") != std::string::npos) {
            answered = true;
            // Byte 4 is Ctrl-D: on an empty line the terminal turns it into end of input for the
            // program, while the terminal itself stays open for output.
            const std::string typed = answer ? *answer + "\n" : std::string("\x04");
            if (::write(terminal, typed.data(), typed.size()) < 0) break;
        }
        if (std::chrono::steady_clock::now() > deadline) {
            ::kill(child, SIGKILL);
            // The wait below still collects the killed child, whose status then becomes 128 + 9 =
            // 137 and fails any test expecting 0.
            break;
        }
    }
    int wait = 0;
    ::waitpid(child, &wait, 0);
    ::close(terminal);
    // Follows the shell's convention, so an end by signal cannot be mistaken for an ordinary exit
    // with a small status.
    run.status = WIFEXITED(wait) ? WEXITSTATUS(wait) : 128 + WTERMSIG(wait);
    return run;
}

class CorrectionQuestion : public DriftedStockRuns {
protected:
    CorrectionQuestion() : DriftedStockRuns("question") {}
    // Builds the command line of a correction that should ask. The journals go into the test's own
    // folder, where a test can see whether one was opened; `more` is appended last.
    std::vector<std::string> correct(std::vector<std::string> more = {}) {
        std::vector<std::string> arguments{"correct", "--connections", database.definitionFile().string(),
                                           "--journal-dir", (folder / "journals").string()};
        arguments.insert(arguments.end(), more.begin(), more.end());
        return arguments;
    }
};

TEST_F(CorrectionQuestion, OnlyYesWritesAndEveryOtherAnswerChangesNothing) {
    // The quantities before any run are the baseline for all the refusals, so a change made by one
    // of them also shows in those after it.
    const auto before = quantities(database);
    // A plain no, just Enter, a word that merely begins with "yes", and end of input. Each must
    // count as a refusal, and a refusal is a normal end with status 0.
    for (const std::optional<std::string>& answer :
         {std::optional<std::string>("n"), std::optional<std::string>(""), std::optional<std::string>("yess"),
          std::optional<std::string>()}) {
        const TerminalRun run = onTerminal(correct(), answer);
        EXPECT_EQ(run.status, 0) << run.screen;
        EXPECT_THAT(run.screen, HasSubstr("The correction would change "));
        EXPECT_THAT(run.screen, HasSubstr("nothing changed"));
        EXPECT_EQ(quantities(database), before) << (answer ? "answer \"" + *answer + "\"" : "no answer");
    }
    EXPECT_FALSE(std::filesystem::exists(folder / "journals")) << "a refused correction opened a journal";

    // The capital letter is accepted too. This run comes last because it changes the database that
    // the refusals are compared with.
    const TerminalRun yes = onTerminal(correct(), "Y");
    EXPECT_EQ(yes.status, 0) << yes.screen;
    EXPECT_NE(quantities(database), before);
    // A check ends with 0 only when it finds no drift, so this shows that the correction was
    // complete and not merely that something changed.
    EXPECT_EQ(runBatch({"check", "--connections", database.definitionFile().string()}).status, 0)
        << "a confirmed correction leaves drift";
}

TEST_F(CorrectionQuestion, FleetAsksOnceForEveryStore) {
    const auto before = quantities(database);
    std::filesystem::create_directories(folder / "stores");
    // The file name without its ending is the store's name in the question, hence "store: north"
    // below.
    std::filesystem::copy_file(database.definitionFile(), folder / "stores" / "north.ini");
    const std::vector<std::string> fleet{"fleet", (folder / "stores").string()};
    const TerminalRun no = onTerminal(fleet, "n");
    EXPECT_EQ(no.status, 0) << no.screen;
    EXPECT_THAT(no.screen, HasSubstr("The correction of 1 store: north"));
    EXPECT_THAT(no.screen, HasSubstr("nothing changed"));
    EXPECT_EQ(quantities(database), before);

    // The same command line is used for both answers, so only the typed letter decides whether the
    // store is written.
    const TerminalRun yes = onTerminal(fleet, "y");
    EXPECT_EQ(yes.status, 0) << yes.screen;
    EXPECT_EQ(runBatch({"check", "--connections", database.definitionFile().string()}).status, 0);
}

TEST_F(CorrectionQuestion, YesAndPipesNeverAsk) {
    // Had the program asked after all, onTerminal would have sent Ctrl-D, which refuses. The drift
    // would then remain and the check below would fail as well.
    const TerminalRun run = onTerminal(correct({"--yes"}), std::nullopt);
    EXPECT_EQ(run.status, 0) << run.screen;
    EXPECT_THAT(run.screen, Not(HasSubstr("[y/N]")));
    EXPECT_EQ(runBatch({"check", "--connections", database.definitionFile().string()}).status, 0);
    // With standard input not a terminal (a unit, a pipe) every other correction test
    // runs: asking there would end each with nothing changed.
}

} // namespace
