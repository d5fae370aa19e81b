// The text a screen shows for a failure that arrived as a std::exception_ptr. Safe to call
// from any thread.
#pragma once

#include <exception>
#include <string>

// The localized description of a LumoraError or PlatformError, what() of any other
// std::exception, and "Unknown error" for anything else, including a null pointer.
std::string localizedDescription(const std::exception_ptr& error);
