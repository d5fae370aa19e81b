// `lumora gallery OUTDIR`: renders every screen of the app offscreen to PNG files at a phone
// and a desktop size. Runs on the main thread and makes its own QApplication.
#pragma once

// argv[0] is the command's name, argv[1] OUTDIR. Returns the process exit code: 0 when every
// file was written.
int runGallery(int argc, char** argv);
