// The gazetteer the build compiled, for tests of what the search finds in the real data.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "kit/maps/Gazetteer.h"

namespace kit::maps {

// The installed gazetteer; a failed expectation (with the reason) and null when it is missing.
inline std::shared_ptr<Gazetteer> installed() {
    std::string whyNot;
    auto gazetteer = Gazetteer::shared(&whyNot);
    EXPECT_TRUE(gazetteer) << whyNot;
    return gazetteer;
}

}  // namespace kit::maps
