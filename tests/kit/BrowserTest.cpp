/*
 * Checks URL escaping and opening. escapeUrl percent-encodes bytes that may not stand in a URL
 * while keeping valid %XX escapes as they are. openUrl hands http, https and mailto addresses,
 * escaped, to the launcher, and logs one warning for each address it refuses. Tests swap in a
 * recording launcher with setUrlLauncher and restore the previous one afterwards.
 */
#include "kit/Browser.h"

#include <gtest/gtest.h>

#include "kit/Log.h"

using Argv = std::vector<std::string>;

TEST(Browser, EscapesWhatMayNotStandInAUrl) {
    // A % not followed by two hex digits becomes %25, while %20 and %2f stay, so escapes are not
    // doubled.
    const std::pair<std::string, std::string> cases[] = {
        {"https://example.com/a b?q=\xC3\xBC&x=1#top", "https://example.com/a%20b?q=%C3%BC&x=1#top"},
        {"https://example.com/already%20escaped%2f", "https://example.com/already%20escaped%2f"},
        {"http://x/100%", "http://x/100%25"},
        {"http://x/%zz", "http://x/%25zz"},
        {"http://x/\"<'>`{|}\\^\n", "http://x/%22%3C%27%3E%60%7B%7C%7D%5C%5E%0A"},
        {"mailto:a.b+c@d.org?subject=Hi there", "mailto:a.b+c@d.org?subject=Hi%20there"},
        {"http://[::1]:8080/a-b_c~d.e!$&()*,;=:@", "http://[::1]:8080/a-b_c~d.e!$&()*,;=:@"},
    };
    for (const auto& [url, escaped] : cases) EXPECT_EQ(kit::escapeUrl(url), escaped) << url;
}

TEST(Browser, OpensOnlyWebAndMailAddresses) {
    std::vector<Argv> calls;
    // The launcher gets the full argv; returning true reports a successful launch.
    kit::UrlLauncher previous = kit::setUrlLauncher([&](const Argv& argv) {
        calls.push_back(argv);
        return true;
    });
    auto memory = std::make_shared<kit::log::MemorySink>();
    {
        kit::log::ScopedSink sink(memory);
        for (const char* url : {"https://example.com/a b", "HTTP://EXAMPLE.COM", "mailto:help@example.com"}) {
            kit::openUrl(url);
        }
        // All eight are refused: other schemes, paths, option-like text, empty input, a scheme
        // with no host, a leading space, and httpx.
        for (const char* url : {"file:///etc/passwd", "javascript:alert(1)", "--help", "/usr/bin/xterm", "",
                                "http://", " https://example.com", "httpx://example.com"}) {
            kit::openUrl(url);
        }
    }
    kit::setUrlLauncher(std::move(previous));

    // Accepted addresses reach xdg-open already escaped, with the scheme's case kept as given.
    const std::vector<Argv> expected = {
        {"xdg-open", "https://example.com/a%20b"},
        {"xdg-open", "HTTP://EXAMPLE.COM"},
        {"xdg-open", "mailto:help@example.com"},
    };
    EXPECT_EQ(calls, expected);
    EXPECT_EQ(memory->messages().size(), 8u);  // one warning per refused address
}

TEST(Browser, FailedLaunchIsLoggedNotThrown) {
    // With a launcher that returns false, openUrl logs one message naming the address and throws
    // nothing.
    kit::UrlLauncher previous = kit::setUrlLauncher([](const Argv&) { return false; });
    auto memory = std::make_shared<kit::log::MemorySink>();
    {
        kit::log::ScopedSink sink(memory);
        EXPECT_NO_THROW(kit::openUrl("https://example.com"));
    }
    kit::setUrlLauncher(std::move(previous));
    ASSERT_EQ(memory->messages().size(), 1u);
    EXPECT_NE(memory->messages()[0].find("https://example.com"), std::string::npos);
}
