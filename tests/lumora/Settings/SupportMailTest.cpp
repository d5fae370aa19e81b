// The support mail: its body carries the machine, the system, the version, the language and the
// installation's identifier in one fixed layout, with "N/A" where a detail is missing; the
// mailto link hands every character of it to the mail program unchanged.
#include <gtest/gtest.h>

#include <QUrl>
#include <string>
#include <utility>
#include <vector>

#include "lumora/Library/URLComponents.h"
#include "lumora/Scenes/Settings/SupportMail.h"

namespace {

// The query items of a mailto link, decoded as a mail program reads them.
std::vector<std::pair<std::string, std::string>> mailFields(const QUrl& url) {
    // The query is read from the encoded form, so URLComponents does the percent-decoding a mail
    // program would. A query item with no value becomes an empty string.
    const std::string encoded = url.toEncoded().toStdString();
    const auto components = URLComponents::parse(encoded);
    EXPECT_TRUE(components) << encoded;
    std::vector<std::pair<std::string, std::string>> fields;
    if (!components || !components->queryItems) return fields;
    for (const auto& item : *components->queryItems)
        fields.emplace_back(item.name, item.value.value_or(""));
    return fields;
}

// Version and build fall back to N/A independently, so a missing build alone gives "0.1.0-N/A".
// Country is the first preferred language, e.g. "de-DE" from {"de-DE", "en-US"}. Each detail line
// ends in a space before its newline, and the body opens with two newlines.
TEST(SupportMailTest, BodyLaysOutEveryDetailWithNotAvailableWhereMissing) {
    SupportMailDetails full;
    full.machine = "x86_64";
    full.osVersion = "Debian GNU/Linux 12 (bookworm)";
    full.shortVersion = "0.1.0";
    full.buildVersion = "42";
    full.preferredLanguages = {"de-DE", "en-US"};
    full.deviceId = "0f8e1c2a-3b4d-4e5f-8a9b-0c1d2e3f4a5b";

    // bare drops only the optional details. Machine, system and identifier stay and must appear
    // unchanged.
    SupportMailDetails bare = full;
    bare.shortVersion.reset();
    bare.buildVersion.reset();
    bare.preferredLanguages.clear();

    SupportMailDetails noBuild = full;
    noBuild.buildVersion.reset();

    const struct {
        const char* name;
        SupportMailDetails details;
        std::string body;
    } cases[] = {
        {"everything known", full,
         "\n\nmodel: x86_64 \nOS version: Debian GNU/Linux 12 (bookworm) \nApp version: 0.1.0-42 "
         "\nCountry: de-DE \nuId: 0f8e1c2a-3b4d-4e5f-8a9b-0c1d2e3f4a5b"},
        {"no version, no language", bare,
         "\n\nmodel: x86_64 \nOS version: Debian GNU/Linux 12 (bookworm) \nApp version: N/A-N/A "
         "\nCountry: N/A \nuId: 0f8e1c2a-3b4d-4e5f-8a9b-0c1d2e3f4a5b"},
        {"no build number", noBuild,
         "\n\nmodel: x86_64 \nOS version: Debian GNU/Linux 12 (bookworm) \nApp version: 0.1.0-N/A "
         "\nCountry: de-DE \nuId: 0f8e1c2a-3b4d-4e5f-8a9b-0c1d2e3f4a5b"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(supportMailBody(c.details), c.body) << c.name;
    }
}

// The bodies are one built from positional fields, one full of characters that mean something in a
// URL plus tabs, line breaks and non-ASCII text, and an empty one. Each must decode back byte for
// byte.
TEST(SupportMailTest, LinkDecodesBackToTheExactSubjectAndBody) {
    const std::vector<std::string> bodies{
        supportMailBody({"x86_64", "Fedora Linux 40", "1.2+beta", "7", {"pt-BR"}, "id"}),
        "a+b=c & d#e?f/g%20h\r\n\tü €",
        "",
    };
    for (const std::string& body : bodies) {
        const auto url = supportMailUrl("help@example.org", "Lumora Feedback Form", body);
        ASSERT_TRUE(url) << body;
        EXPECT_EQ(url->scheme(), QStringLiteral("mailto"));
        EXPECT_EQ(url->path(), QStringLiteral("help@example.org"));
        const std::string encoded = url->toEncoded().toStdString();
        // Form-style decoding reads a literal plus as a space. So the "+" in "1.2+beta" and in the
        // second body must come out percent-escaped.
        EXPECT_EQ(encoded.find('+'), std::string::npos) << "a plus would read as a space";
        EXPECT_EQ(mailFields(*url), (std::vector<std::pair<std::string, std::string>>{
                                        {"subject", "Lumora Feedback Form"}, {"body", body}}))
            << encoded;
    }
}

// The rejected addresses are: empty, no at sign, no local part, no domain, a space, two at signs,
// and an appended query. A dot and a plus in the local part are still accepted.
TEST(SupportMailTest, OnlyAPlainMailAddressMakesALink) {
    for (const char* address : {"", "support", "@example.org", "support@", "a b@example.org",
                                "a@b@example.org", "support@example.org?cc=x@y.z"}) {
        EXPECT_FALSE(supportMailUrl(address, "s", "b")) << address;
    }
    EXPECT_TRUE(supportMailUrl("first.last+lumora@example.org", "s", "b"));
}

// machineName keeps only what precedes the first NUL. It then drops control characters such as
// tab, newline, 0x01 and 0x7f, while an ordinary space survives. An empty input stays empty.
TEST(SupportMailTest, MachineNameStopsAtTheFirstNulAndDropsControlCharacters) {
    using namespace std::string_literals;
    const std::pair<std::string, std::string> cases[] = {
        {"x86_64\0\0\0garbage"s, "x86_64"},
        {"\t aarch64\n"s, " aarch64"},
        {"\x01riscv64\x7f"s, "riscv64"},
        {""s, ""},
    };
    for (const auto& [raw, machine] : cases) EXPECT_EQ(machineName(raw), machine);
    // current() reads the running machine, so only a non-empty name is checked. The identifier
    // passed in is stored as given.
    EXPECT_FALSE(SupportMailDetails::current("id").machine.empty());
    EXPECT_EQ(SupportMailDetails::current("id").deviceId, "id");
}

}  // namespace
