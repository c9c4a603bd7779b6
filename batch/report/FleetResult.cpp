/*
 * Turns how one store's run ended into a state word, and that word into whether the store needs
 * attention and which message it shows. storeState alone picks the word; the other functions
 * compare against it, so a renamed state has to be renamed in those comparisons as well.
 */
#include "batch/report/FleetResult.h"

#include "batch/console/ExitStatus.h"

namespace vornel::batch {

std::string storeState(const StoreResult& r, FleetMode mode) {
    if (r.status < 0) return "not run";
    // Tested before the status ranges: status 137 with timedOut set reads as timed out, not as
    // stopped.
    if (r.timedOut) return "timed out";
    if (r.status > 128) return "stopped";
    if (r.status == kDone)
        return mode == FleetMode::Check ? "clean" : mode == FleetMode::Correction ? "corrected" : "explained";
    if (r.status == kDrift && mode == FleetMode::Check) return "drift";
    // Refusals that change nothing, told apart from failures as a single store's run tells them.
    if (r.status == kTooManyChanges && mode == FleetMode::Correction) return "refused";
    if (r.status == kDuplicateBalanceRows) return "duplicate rows";
    return "failed";
}

bool endedAsAsked(const std::string& state) {
    return state == "clean" || state == "drift" || state == "corrected" || state == "explained";
}

namespace {

// Strictly above: with a limit of 10, 10 values raise no concern and 11 do. Without a limit or a
// value count the answer is false.
bool aboveNotifyLimit(const StoreResult& r, FleetMode mode) {
    return storeState(r, mode) == "drift" && r.notifyDrift.count && r.values &&
           *r.values > static_cast<unsigned long long>(*r.notifyDrift.count);
}

} // namespace

bool concerning(const StoreResult& r, FleetMode mode) {
    return !endedAsAsked(storeState(r, mode)) || aboveNotifyLimit(r, mode);
}

// The limit is tested first; a state of drift cannot also be refused, so at most one of the two
// additions applies.
std::string storeMessage(const StoreResult& r, FleetMode mode) {
    if (aboveNotifyLimit(r, mode))
        return std::to_string(*r.values) + " values differ, more than " +
               (r.notifyDrift.own ? std::string(kNotifyDriftSetting) + "=" + std::to_string(*r.notifyDrift.count) +
                                        " in " + r.store.settingsShown
                                  : "--notify-drift " + std::to_string(*r.notifyDrift.count));
    // The refusal says "--max-changes N" as the single-store unit's does; say where N came from.
    if (storeState(r, mode) == "refused" && r.maxChanges.own)
        return r.message + "; " + kMaxChangesSetting + "=" + std::to_string(r.maxChanges.count.value_or(0)) + " in " +
               r.store.settingsShown;
    return r.message;
}

} // namespace vornel::batch
