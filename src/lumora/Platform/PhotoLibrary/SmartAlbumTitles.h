// The smart albums' titles from the string tables, for the library to hand out.
#pragma once

#include <optional>
#include <string>

#include "kit/photos/AssetCollection.h"

std::optional<std::string> localizedSmartAlbumTitle(kit::photos::CollectionSubtype subtype);
