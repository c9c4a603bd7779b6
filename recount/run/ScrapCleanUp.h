#pragma once

#include "db/Database.h"

namespace vornel::recount {

class JournalWriter;

// Deletes the scrap lines that name no product. With a journal, each row it deletes goes
// into the journal whole before the deletion commits, read in the same snapshot as the
// deletion sees, so that an undo can put every one of them back.
void deleteProductlessScrap(db::Database& db, JournalWriter* journal);

} // namespace vornel::recount
