/*
 * Judges a boot loader's reply from raw bytes fed in any chunking: it joins them into lines and
 * decides PENDING, ACKNOWLEDGED, REFUSED or UNASKED. UNASKED is final.
 */
#include "comm/BootAnswer.h"

namespace bw {

BootAnswer::Verdict BootAnswer::feed(std::string_view bytes) {
    // Empty input changes nothing and does not count as heard.
    if (bytes.empty() || verdict_ == Verdict::UNASKED) return verdict_;
    heard_ = true;
    // Any bytes after a verdict has been reached turn it into UNASKED.
    if (verdict_ != Verdict::PENDING) return verdict_ = Verdict::UNASKED;
    while (!bytes.empty()) {
        const std::size_t end = bytes.find('\n');
        const std::size_t take = end == std::string_view::npos ? bytes.size() : end + 1;
        // Unfinished text is kept across calls in partial_, up to MAX_LINE bytes.
        if (partial_.size() + take > MAX_LINE) return verdict_ = Verdict::UNASKED;
        partial_.append(bytes.substr(0, take));
        bytes.remove_prefix(take);
        if (end == std::string_view::npos) break;
        std::string line;
        line.swap(partial_);
        takeLine(line);
        if (verdict_ == Verdict::UNASKED) break;
        // Bytes left in the same chunk after the deciding line also turn it into UNASKED.
        if (verdict_ != Verdict::PENDING && !bytes.empty()) return verdict_ = Verdict::UNASKED;
    }
    return verdict_;
}

// Lines that are neither "OK" nor a refused error line count as chatter, and so do empty lines.
// After MAX_CHATTER of them the verdict becomes UNASKED.
void BootAnswer::takeLine(std::string_view line) {
    // The line without its end: the boot loaders end lines in "\r\n", a stray "\r" is no text.
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.remove_suffix(1);
    if (line == "OK") {
        verdict_ = Verdict::ACKNOWLEDGED;
        return;
    }
    const bool errorLine = !line.empty() && line.front() == 'E';
    if (errorLine && errorLines_ == ErrorLines::REFUSE) {
        verdict_ = Verdict::REFUSED;
        return;
    }
    sawErrorLine_ = sawErrorLine_ || errorLine;
    if (++chatter_ > MAX_CHATTER) verdict_ = Verdict::UNASKED;
}

}  // namespace bw
