/*
 * Gathers machine, OS, app version, language and device identifier into support-mail details,
 * formats them as a plain-text body, and builds a strict mailto link. Addresses that are not a
 * simple local@domain form get no link.
 */
#include "lumora/Scenes/Settings/SupportMail.h"

#include <sys/utsname.h>

#include <QLocale>
#include <QSysInfo>
#include <algorithm>

#include "lumora/Scenes/Settings/AppVersion.h"

namespace {

bool isControl(char c) {
    const auto byte = static_cast<unsigned char>(c);
    return byte < 0x20 || byte == 0x7f;
}

QByteArray encoded(const std::string& text) {
    return QUrl::toPercentEncoding(QString::fromStdString(text));
}

}  // namespace

std::string machineName(std::string_view raw) {
    // uname fills a fixed-size buffer, so the text stops at the first NUL; with none, the whole
    // view is kept.
    raw = raw.substr(0, raw.find('\0'));
    std::string ascii;
    // Bytes from 0x80 up become '?', so a multibyte character turns into several.
    for (char c : raw) ascii += static_cast<unsigned char>(c) < 0x80 ? c : '?';
    const auto first = std::find_if_not(ascii.begin(), ascii.end(), isControl);
    const auto last = std::find_if_not(ascii.rbegin(), ascii.rend(), isControl).base();
    // An empty or all-control string leaves nothing between first and last, so the result is
    // empty; a tab, x86_64 and a line feed give x86_64.
    return first < last ? std::string(first, last) : std::string();
}

SupportMailDetails SupportMailDetails::current(std::string deviceId) {
    SupportMailDetails details;
    utsname system{};
    // If uname fails, the machine field stays empty.
    if (::uname(&system) == 0)
        details.machine = machineName(std::string_view(system.machine, sizeof system.machine));
    details.osVersion = QSysInfo::prettyProductName().toStdString();
    details.shortVersion = appShortVersion();
    details.buildVersion = appBuildVersion();
    for (const QString& language : QLocale::system().uiLanguages())
        details.preferredLanguages.push_back(language.toStdString());
    details.deviceId = std::move(deviceId);
    return details;
}

std::string supportMailBody(const SupportMailDetails& details) {
    const std::string notAvailable = "N/A";
    std::string body = "\n\n";
    body += "model: " + details.machine;
    body += " \nOS version: " + details.osVersion;
    // Missing versions print as N/A, as in 2.1-N/A; only the first language is reported as the
    // country.
    body += " \nApp version: " + details.shortVersion.value_or(notAvailable) + "-" +
            details.buildVersion.value_or(notAvailable);
    body +=
        " \nCountry: " +
        (details.preferredLanguages.empty() ? notAvailable : details.preferredLanguages.front());
    body += " \nuId: " + details.deviceId;
    return body;
}

std::optional<QUrl> supportMailUrl(const std::string& address, const std::string& subject,
                                   const std::string& body) {
    const auto at = address.find('@');
    // Exactly one '@' with text on both sides, and no space, control, non-ASCII, '?', '#', '&' or
    // '/', which would end or split the address part of the link.
    const bool plain =
        at != std::string::npos && at > 0 && at + 1 < address.size() &&
        address.find('@', at + 1) == std::string::npos &&
        std::none_of(address.begin(), address.end(), [](char c) {
            const auto byte = static_cast<unsigned char>(c);
            return byte <= 0x20 || byte >= 0x7f || c == '?' || c == '#' || c == '&' || c == '/';
        });
    if (!plain) return std::nullopt;
    const QByteArray text =
        "mailto:" + QUrl::toPercentEncoding(QString::fromStdString(address), "@") +
        "?subject=" + encoded(subject) + "&body=" + encoded(body);
    QUrl url = QUrl::fromEncoded(text, QUrl::StrictMode);
    if (!url.isValid()) return std::nullopt;
    return url;
}
