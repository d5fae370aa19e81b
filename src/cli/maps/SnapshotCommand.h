// `lumora snapshot --center LAT,LON --span DEG --size WxH [--type standard|satellite|hybrid]
// [--scale N] [--dark] [--online] OUT.png`: renders a map region to a PNG file with the map
// view's renderer. Runs on the calling thread and blocks until the file is written.
#pragma once

// argv[0] is the command's name. Returns 0 once the file is written, 1 when the snapshot or the
// file fails, 2 for a wrong command line. Makes a (headless) QGuiApplication when none exists.
int runSnapshotCommand(int argc, char** argv);
