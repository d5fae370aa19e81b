/*
 * Passes the search segue's tag and its configuration to performSegue.
 */
#include "lumora/Scenes/Location/Map/LocationMapRouter.h"

void LocationMapRouter::navigate(const Segue& segue) {
    performSegue(segue.identifier(), segue.request.configuration);
}
