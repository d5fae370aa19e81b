// Exiv2's process-wide set-up, shared by the writer and the library's probe: call initExiv2()
// before any use of Exiv2; it runs once, whichever thread calls first.
#pragma once

namespace kit::photos::detail {

// Mutes Exiv2's log, gives its XMP toolkit a lock so that several threads may parse XMP at once,
// and lets it read ISO base media files (HEIF, AVIF, CR3).
void initExiv2();

}  // namespace kit::photos::detail
