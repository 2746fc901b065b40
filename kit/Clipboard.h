#pragma once
// The system clipboard, as plain text: the bytes given are the bytes stored (UTF-8), and the bytes
// stored come back unchanged. Needs the SDL video subsystem (the application has it from its start).
// Main thread only.

#include <string>

namespace kit {

// Puts the text on the clipboard; a failure (no video subsystem, no clipboard owner) is logged.
void setClipboardText(const std::string& text);
// True when the clipboard holds text that is not empty.
bool clipboardHasText();
// The clipboard's text; empty when there is none or it cannot be read.
std::string clipboardText();

}  // namespace kit
