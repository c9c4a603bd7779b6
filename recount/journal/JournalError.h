#pragma once

#include "recount/RecountError.h"

namespace vornel::recount {

// A journal that cannot be written, or read as one, or a journal folder that cannot be
// made or trusted.
class JournalError : public RecountError {
public:
    using RecountError::RecountError;
};

} // namespace vornel::recount
