// Renders the map view and a snapshot offscreen to PNG files for people to look at: the three
// map types at city (Paris) and country (France) zoom with a pin, a dark standard map, and the
// small snapshot a location list shows. Offline sources only. Main thread; needs a QApplication.
#pragma once

#include <QString>
#include <QStringList>

namespace kit::maps {

// Writes the PNG files into outDir (created when missing) and returns their paths; empty when
// the folder cannot be written.
QStringList renderMapGallery(const QString& outDir);

}  // namespace kit::maps
