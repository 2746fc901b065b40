#pragma once
// Texts as 8-bit byte strings: replacing bytes outside ASCII, the characters a text field accepts,
// widget ids, two-digit numbers, fitting labels to a width, and the log prefix of worker threads.
// Everything works byte by byte and knows nothing of multi-byte encodings.
//
// Any thread, except setTextMeasure, textMeasure, fitTextToWidth and wrapTextToWidth, which measure
// with the renderer's fonts (main thread; the debug build checks it). nextId counts atomically: the
// image library's loader thread numbers its tiles with it.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace bw::utils {

// Every byte from 0x80 up replaced by `replacement`; the length never changes.
std::string replaceNonAscii(std::string text, char replacement);
// replaceNonAscii with "_": for file names made from user texts.
std::string toAscii(std::string text);

// True for the 86 characters a text field accepts: the blank, digits, letters and
// . , : ; _ - ! ( ) ? ' " & * = + / \ @ # $ % ^ (not < > [ ] ` { | } ~, control characters or bytes
// from 0x80 up).
bool isTextChar(char c);

// The next program-wide id: 1 on the first call, then 2, 3 and so on. Ids are never reused.
int nextId();

// The decimal text of n, left-padded with "0" to at least two characters: 5 gives "05".
std::string twoDigits(int n);

// Measures the width in points of a text at a font size in points. The renderer installs its own at
// start-up (setTextMeasure); until then an estimate of half the font size per byte stands in.
using TextMeasure = std::function<float(const std::string& text, float fontSize)>;
void setTextMeasure(TextMeasure measure);
// The measure currently in force (for tests and for callers that restore a previous one).
TextMeasure textMeasure();

// The text unchanged when it fits maxWidth together with "...", else its longest head that does,
// followed by "..." ("..." alone when nothing fits). The cut is byte by byte. With ellipsis false the
// text is measured and cut without "..." and nothing is appended.
std::string fitTextToWidth(std::string text, float maxWidth, float fontSize, bool ellipsis = true);

// The text broken into lines that each fit maxWidth as fitTextToWidth measures it (so that none of
// them is cut): at spaces, which are dropped at the breaks; a word wider than a line is broken byte by
// byte. Main thread (it measures).
std::vector<std::string> wrapTextToWidth(const std::string& text, float maxWidth, float fontSize);

// `head` followed by `name` when both fit maxWidth as fitTextToWidth measures them; else the name
// shortened in its middle with "..." (its start and its end, an extension say, kept, the end getting
// the odd byte) so that the whole fits; the head is never shortened ("..." alone for the name when
// nothing more fits). Byte by byte. Main thread (it measures).
std::string fitNameToWidth(const std::string& head, const std::string& name, float maxWidth, float fontSize);

// "[thread: " + the calling thread's OS id + "] ", for log lines written on worker threads.
std::string threadLogPrefix();

// Decimal text with a "-" for negative values and nothing else added.
std::string toString(int32_t value);
std::string toString(uint32_t value);
std::string toString(int64_t value);
std::string toString(uint64_t value);

}  // namespace bw::utils
