#pragma once

#include "BlockJournal.h"
#include "ResumePlan.h"

namespace quendrix {

// The one message told to the operator at start about the running blocks that
// could not simply go on: the journal's problems and the blocks whose slot no
// longer names their station. Empty when there is nothing to tell.
QString journalReport(const JournalReading& reading, const ResumePlan& plan);

} // namespace quendrix
