#include "lumora/Models/ErrorDescription.h"

#include "lumora/Models/LumoraError.h"
#include "lumora/Models/PlatformError.h"

std::string localizedDescription(const std::exception_ptr& error) {
    if (!error) return "Unknown error";
    try {
        std::rethrow_exception(error);
    } catch (const LumoraError& lumoraError) {
        return lumoraError.localizedDescription();
    } catch (const PlatformError& platformError) {
        return platformError.localizedDescription;
    } catch (const std::exception& other) {
        return other.what();
    } catch (...) {
        return "Unknown error";
    }
}
