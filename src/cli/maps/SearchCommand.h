// `lumora search [--json] [--limit N] QUERY...`: place suggestions for a query from the offline
// gazetteer, best first, with their coordinates. Runs on the calling thread and blocks until done.
#pragma once

// argv[0] is the command's name. Returns 0 on success (also when nothing matches), 1 when the
// place data is missing, 2 for a wrong command line.
int runSearchCommand(int argc, char** argv);
