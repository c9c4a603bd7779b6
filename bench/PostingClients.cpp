/*
 * Loads a database with tills posting on threads of their own while a given piece of work runs,
 * and sums up how long the postings took. Each thread fills its own result slot, which is read
 * only after the thread is joined; what the threads share is a stop flag and a start line that
 * holds the work back until they are under way. The outcome keeps postings from before and after
 * the work too, so startedWithin picks out a stretch and summarize turns it into figures.
 */
#include "bench/PostingClients.h"

#include "support/Till.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace vornel::bench {
namespace {

// Tells the caller when every till has posted once, or has given up.
class StartLine {
public:
    explicit StartLine(int clients) : waiting_(clients) {}
    void arrive() {
        std::lock_guard lock(mutex_);
        if (--waiting_ == 0) ready_.notify_all();
    }
    void wait() {
        std::unique_lock lock(mutex_);
        // The condition is tested before sleeping, so a last arrival that comes before this call
        // is not missed, and with no clients the wait ends at once.
        ready_.wait(lock, [this] { return waiting_ <= 0; });
    }

private:
    std::mutex mutex_;
    std::condition_variable ready_;
    int waiting_;
};

struct Client {
    std::vector<PostingSample> postings;
    std::string failure;
};

void post(const std::filesystem::path& definitionFile, const PostingMix& mix, std::uint64_t seed,
          const std::atomic<bool>& running, StartLine& start, Client& client) {
    bool arrived = false;
    try {
        support::Till till(definitionFile);
        std::mt19937_64 random(seed);
        client.postings.reserve(1 << 16);
        while (running) {
            Posting p = mix.draw(random);
            // The till's count keeps growing over its life, so the difference belongs to this
            // posting: 5 before and 7 after means two attempts were run again.
            const auto conflicts = till.conflicts();
            auto started = SteadyClock::now();
            if (p.lending)
                till.lend(p.product, p.stock, p.quantity);
            else
                till.sell(p.product, p.stock, p.quantity);
            // Reached only when the posting went through; one that throws leaves no sample. The
            // stop flag is read between postings, so one under way at the stop is still finished
            // and recorded.
            client.postings.push_back({started, SteadyClock::now() - started, p.lending,
                                       static_cast<std::uint32_t>(till.conflicts() - conflicts)});
            if (!arrived) {
                arrived = true;
                start.arrive();
            }
        }
    } catch (const std::exception& e) {
        client.failure = e.what();
    }
    // A till that failed before its first posting must arrive too, or the caller would wait
    // forever.
    if (!arrived) start.arrive();
}

} // namespace

ClientsOutcome runPostingClients(const std::filesystem::path& definitionFile, const PostingMix& mix,
                                 int clients, std::uint64_t seed, const std::function<void()>& during) {
    std::atomic<bool> running{true};
    StartLine start(clients);
    // Sized before any thread starts and not resized after, because each thread holds a reference
    // to its element.
    std::vector<Client> results(static_cast<size_t>(clients));
    std::vector<std::thread> threads;
    ClientsOutcome outcome;
    {
        // Stops and joins the tills however `during` ends.
        struct Joiner {
            std::atomic<bool>& running;
            std::vector<std::thread>& threads;
            ~Joiner() {
                running = false;
                for (auto& t : threads) t.join();
            }
        } joiner{running, threads};
        // Each till gets a seed of its own: with seed 1, client 2 draws from 1002.
        for (int c = 0; c < clients; ++c)
            threads.emplace_back(post, std::cref(definitionFile), std::cref(mix), seed * 1000 + static_cast<std::uint64_t>(c),
                                 std::cref(running), std::ref(start), std::ref(results[static_cast<size_t>(c)]));
        start.wait();
        outcome.from = SteadyClock::now();
        during();
        outcome.to = SteadyClock::now();
    }
    // The block above has ended, so the tills are joined and their results no longer change.
    for (auto& r : results) {
        outcome.postings.insert(outcome.postings.end(), r.postings.begin(), r.postings.end());
        if (!r.failure.empty()) outcome.failures.push_back(r.failure);
    }
    return outcome;
}

std::vector<PostingSample> startedWithin(const std::vector<PostingSample>& postings,
                                         SteadyClock::time_point from, SteadyClock::time_point to) {
    std::vector<PostingSample> within;
    for (const auto& p : postings)
        if (p.started >= from && p.started < to) within.push_back(p);
    return within;
}

LatencySummary summarize(const std::vector<PostingSample>& postings, std::chrono::duration<double> time) {
    LatencySummary s;
    s.seconds = time.count();
    std::vector<std::chrono::nanoseconds> took;
    for (const auto& p : postings) {
        took.push_back(p.took);
        s.lendings += p.lending;
        s.conflicts += p.conflicts;
        bool slow = p.took > std::chrono::milliseconds(100);
        s.over100ms += slow;
        s.over100msAfterConflict += slow && p.conflicts > 0;
    }
    s.postings = took.size();
    // Without postings the latencies stay zero, and `at` below would have nothing to index.
    if (took.empty()) return s;
    std::sort(took.begin(), took.end());
    // Takes an actual sample, without interpolation: of 150 sorted times, 0.99 gives 148.5 and so
    // index 148, the last but one.
    auto at = [&](double q) {
        return took[std::min(took.size() - 1, static_cast<size_t>(q * static_cast<double>(took.size())))];
    };
    s.median = at(0.5);
    s.p99 = at(0.99);
    s.max = took.back();
    return s;
}

} // namespace vornel::bench
