#pragma once

namespace vornel::batch {

// A product drifts again and again when it differs in at least `nights` of the last
// `ofLast` nights that have a report.
struct Recurrence {
    int nights = 3;
    int ofLast = 7;
};

} // namespace vornel::batch
