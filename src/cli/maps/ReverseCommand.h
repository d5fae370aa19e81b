// `lumora reverse [--json] [--server URL] LAT LON`: the address of a coordinate: the populated
// place it belongs to from the offline gazetteer, or from a Nominatim-compatible service given
// with --server. Runs on the calling thread and blocks until the answer is in.
#pragma once

// argv[0] is the command's name. Returns 0 when the lookup worked (also when no address is
// near), 1 when it failed, 2 for a wrong command line.
int runReverseCommand(int argc, char** argv);
