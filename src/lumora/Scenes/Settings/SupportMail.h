// The support mail: the details of this machine and installation it carries, its body text
// and the "mailto:" link that hands it to the mail program. Pure values and functions, except
// current(), which reads the system; any thread.
#pragma once

#include <QUrl>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct SupportMailDetails {
    // The machine field of uname (the hardware name, such as "x86_64").
    std::string machine;
    std::string osVersion;
    std::optional<std::string> shortVersion;
    std::optional<std::string> buildVersion;
    // The user's languages, most preferred first.
    std::vector<std::string> preferredLanguages;
    std::string deviceId;

    // This machine, this build of Lumora and the desktop's languages.
    static SupportMailDetails current(std::string deviceId);
};

inline constexpr const char* kSupportMailSubject = "Lumora Feedback Form";

std::string supportMailBody(const SupportMailDetails& details);

// "mailto:<address>?subject=...&body=..." with every character outside the unreserved set
// percent-encoded, so "+", "&", "=", "#" and line feeds reach the mail program as written.
// None when the address is not a plain mail address.
std::optional<QUrl> supportMailUrl(const std::string& address, const std::string& subject,
                                   const std::string& body);

// The machine field as uname gives it: up to the first NUL, read as ASCII, with the control
// characters at either end trimmed.
std::string machineName(std::string_view raw);
