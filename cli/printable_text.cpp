/*
 * Copies a string byte by byte and puts visible escapes in place of control characters, looking
 * one byte ahead for those that UTF-8 writes in two bytes. A control character with a letter gets
 * the short form; the others go through AppendHex.
 */
#include "cli/printable_text.h"

namespace cli {

namespace {

void AppendHex(std::string& text, unsigned char byte) {
    constexpr char kDigits[] = "0123456789ABCDEF";
    text += "\\x";
    text += kDigits[byte >> 4];
    text += kDigits[byte & 0xF];
}

// The letter of a C0 control character's escape ('n' for a line feed); 0 for none.
char EscapeLetter(unsigned char byte) {
    switch (byte) {
        case '\a':
            return 'a';
        case '\b':
            return 'b';
        case '\t':
            return 't';
        case '\n':
            return 'n';
        case '\v':
            return 'v';
        case '\f':
            return 'f';
        case '\r':
            return 'r';
        case 0x1B:
            return 'e';
        default:
            return 0;
    }
}

}  // namespace

std::string Printable(std::string_view text) {
    std::string shown;
    shown.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        // Where char is signed, bytes from 0x80 up would be negative and pass for control
        // characters below 0x20.
        const auto byte = static_cast<unsigned char>(text[i]);
        // 0xC2 0x85 is a control character; 0xC2 0xA0 is not and stays. The size test keeps a
        // final 0xC2 from reading past the end.
        const bool c1 = byte == 0xC2 && i + 1 < text.size() &&
                        static_cast<unsigned char>(text[i + 1]) >= 0x80 &&
                        static_cast<unsigned char>(text[i + 1]) <= 0x9F;
        if (c1) {
            AppendHex(shown, byte);
            AppendHex(shown, static_cast<unsigned char>(text[++i]));
        } else if (byte < 0x20 || byte == 0x7F) {
            if (const char letter = EscapeLetter(byte); letter != 0) {
                shown += '\\';
                shown += letter;
            } else {
                AppendHex(shown, byte);
            }
        } else {
            shown += text[i];
        }
    }
    return shown;
}

}  // namespace cli
