#pragma once
// Opening a web address in the user's default browser. Any thread; returns at once.

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace kit {

// Escapes the URL (escapeUrl) and, when it is an http, https or mailto address, starts xdg-open with it
// as a single argument, without a shell, and without waiting. Other addresses (file:, javascript:,
// bare paths, ...) are refused with a logged warning. A failed launch is logged, not reported.
void openUrl(const std::string& url);

// Percent-encodes (upper-case hex) every byte that may not stand in a URL as it is: spaces, control
// characters, bytes above 127, quotes and the characters " < > \ ^ ` { | }. A '%' that does not begin
// a two-digit hex escape is encoded as well. Letters, digits and the URL delimiters stay as they are,
// so an address that is already escaped comes out unchanged.
std::string escapeUrl(std::string_view url);

// Starts a command without waiting; process::start by default. Tests install a stub that records the
// argument vector.
using UrlLauncher = std::function<bool(const std::vector<std::string>& argv)>;
// Replaces the launcher (an empty function restores the default); returns the previous one.
UrlLauncher setUrlLauncher(UrlLauncher);

}  // namespace kit
