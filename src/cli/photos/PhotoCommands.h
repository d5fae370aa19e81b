// The batch commands over photo files: read their metadata, write a location or a capture date,
// save copies without location, and summarise a folder. Each runs on the main thread and blocks
// until its work is done.
#pragma once

#include "Command.h"

namespace cli {

extern const Command kInfoCommand;                 // info [--json] FILE…
extern const Command kSetLocationCommand;          // set-location --lat LAT --lon LON FILE…
extern const Command kSetDateCommand;              // set-date DATETIME FILE…
extern const Command kCopyWithoutLocationCommand;  // copy-without-location FILE…
extern const Command kIndexCommand;                // index DIR [--json]

}  // namespace cli
