#include "platform/UrlParser.h"

#include <gtest/gtest.h>

namespace {

TEST(UrlParser, FindsTheHostThatARequestReallyGoesTo)
{
    const struct {
        const char* Url;
        bool Valid;
        const char* Scheme;
        const char* Host;
        int Port;
        const char* UserName;
    } cases[] = {
        {"http://evil.test?@good.test/x", true, "http", "evil.test", 80, ""},
        {"http://evil.test#@good.test/x", true, "http", "evil.test", 80, ""},
        {"http://good.test@evil.test/x", true, "http", "evil.test", 80, "good.test"},
        {"https://ann%20lee:secret@example.test/x", true, "https", "example.test", 443, "ann lee"},
        {"http://[::1]:8080/x", true, "http", "[::1]", 8080, ""},
        {"https://example.test:8443/x", true, "https", "example.test", 8443, ""},
        {"HTTPS://Example.TEST/x", true, "https", "example.test", 443, ""},
        {"example.test/x", true, "http", "example.test", 80, ""},   // libcurl guesses the scheme
        {"127.0.0.1:3128", true, "http", "127.0.0.1", 3128, ""},     // a proxy as users write it
        {"http://example.test:99999/x", false, "", "", 0, ""},
        {"http:///x", true, "http", "x", 80, ""},                  // libcurl skips the extra slash
        {"", false, "", "", 0, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Url);
        const TUrlParts parts = ParseUrl(QString::fromUtf8(c.Url));
        EXPECT_EQ(parts.Valid, c.Valid);
        EXPECT_EQ(parts.Scheme, QString::fromUtf8(c.Scheme));
        EXPECT_EQ(parts.Host, QString::fromUtf8(c.Host));
        EXPECT_EQ(parts.Port, c.Port);
        EXPECT_EQ(parts.UserName, QString::fromUtf8(c.UserName));
    }
}

TEST(UrlParser, RefusesAUrlWithANul)
{
    // Handed to libcurl, the text would end at the NUL: "http://good.test" and not what follows.
    const QString url = QStringLiteral("http://good.test") + QChar(0) + QStringLiteral("@evil.test/");
    EXPECT_FALSE(ParseUrl(url).Valid);
}

} // namespace
