/*
 * Turns a string into a browser launch. The string is percent-escaped, then only http, https and
 * mailto addresses are passed on, as one argument to xdg-open, through either the installed
 * launcher or process::start. The launcher is a global guarded by launcherMutex. openUrl copies it
 * under the lock and calls it after the lock is released, so a slow launch does not block
 * setUrlLauncher.
 */
#include "kit/Browser.h"

#include <cctype>
#include <mutex>
#include <utility>

#include "kit/Log.h"
#include "kit/Process.h"

namespace kit {

namespace {

std::mutex launcherMutex;
UrlLauncher installedLauncher;

bool isHex(char c) {
    return std::isxdigit(static_cast<unsigned char>(c)) != 0;
}

bool keptAsIs(unsigned char c) {
    if (std::isalnum(c)) return true;
    switch (c) {
        case '-':
        case '.':
        case '_':
        case '~':  // unreserved
        case ':':
        case '/':
        case '?':
        case '#':
        case '[':
        case ']':
        case '@':  // delimiters
        case '!':
        case '$':
        case '&':
        case '(':
        case ')':
        case '*':
        case '+':
        case ',':
        case ';':
        case '=':
            return true;
        default:
            return false;  // includes ' which some launchers' scripts treat specially
    }
}

bool hasScheme(std::string_view url, std::string_view scheme) {
    if (url.size() <= scheme.size()) return false;
    for (size_t i = 0; i < scheme.size(); ++i) {
        if (std::tolower(static_cast<unsigned char>(url[i])) != scheme[i]) return false;
    }
    return true;
}

}  // namespace

std::string escapeUrl(std::string_view url) {
    static const char* HEX = "0123456789ABCDEF";
    std::string out;
    out.reserve(url.size());
    for (size_t i = 0; i < url.size(); ++i) {
        auto c = static_cast<unsigned char>(url[i]);
        // A '%' is kept only when two hex digits follow it: "%2F" stays, "%zz" becomes "%25zz",
        // and a trailing "%4" becomes "%254".
        if (keptAsIs(c) || (c == '%' && i + 2 < url.size() && isHex(url[i + 1]) && isHex(url[i + 2]))) {
            out += static_cast<char>(c);
        } else {
            out += '%';
            // The high nibble is written first, then the low: a space (0x20) becomes "%20" and the
            // byte 0xE9 becomes "%E9".
            out += HEX[c >> 4];
            out += HEX[c & 0xF];
        }
    }
    return out;
}

void openUrl(const std::string& url) {
    std::string escaped = escapeUrl(url);
    // The scheme is tested on the escaped string, which is exactly what the launcher receives.
    if (!hasScheme(escaped, "http://") && !hasScheme(escaped, "https://") && !hasScheme(escaped, "mailto:")) {
        KIT_LOG_WARNING("Not opening \"" << escaped
                                         << "\": only http, https and mailto addresses are opened");
        return;
    }
    UrlLauncher launcher;
    {
        std::lock_guard lock(launcherMutex);
        launcher = installedLauncher;
    }
    std::vector<std::string> argv = {"xdg-open", escaped};
    bool started = launcher ? launcher(argv) : process::start(argv);
    if (!started) KIT_LOG_WARNING("Could not open \"" << escaped << "\" in the browser");
}

UrlLauncher setUrlLauncher(UrlLauncher launcher) {
    std::lock_guard lock(launcherMutex);
    return std::exchange(installedLauncher, std::move(launcher));
}

}  // namespace kit
