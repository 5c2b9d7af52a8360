// generate-lists LINES ENDINGS SEED [ascii | cyrillic=PERCENT | polish=PERCENT] > FILE
// Writes a realistic list file: e-mail addresses and keyword phrases (words, digits, "@"
// and dots), about a tenth Cyrillic UTF-8, some 40 % of lines repeated, a share of the
// repeats in another letter case. ENDINGS is lf, crlf or mixed. The same arguments
// always give the same bytes. With "ascii", Latin lines stand in for the Cyrillic ones;
// with "cyrillic=90", nine lines in ten are Cyrillic phrases, and with "polish=90" Polish
// ones (letters such as ą, ł, ż); case variants then change the case of those letters too.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace {

// Which lines a list holds: the default mix, ASCII only, or a share of lines in one
// script other than Latin.
enum class Mix { kDefault, kAscii, kCyrillic, kPolish };

class Generator {
public:
    Generator(uint64_t seed, Mix mix, uint64_t percent)
        : random_(seed), mix_(mix), percent_(percent) {}

    uint64_t Below(uint64_t n) { return random_() % n; }

    std::string LatinWord() {
        static const char* const kSyllables[] = {"ka",   "ro",   "mi",   "tan", "sel", "vo",  "ber",
                                                 "lin",  "da",   "ne",   "pro", "gra", "st",  "ul",
                                                 "ex",   "qu",   "zo",   "fi",  "mar", "ket", "on",
                                                 "line", "shop", "best", "new", "top"};
        return Word(kSyllables);
    }

    std::string CyrillicWord() {
        static const char* const kSyllables[] = {
            "ка", "ро", "ми", "тан", "сел", "во", "бер", "лин", "да", "не", "про", "гра",
            "ст", "ул", "жи", "щу",  "ёл",  "ря", "юн",  "цы",  "эк", "фо", "шь",  "хо"};
        return Word(kSyllables);
    }

    std::string PolishWord() {
        static const char* const kSyllables[] = {
            "ką",  "ró",  "mię", "szczę", "łó", "ść", "ży", "źdź", "ń",  "pr", "wa", "ne",
            "cie", "dzi", "gę",  "ło",    "rz", "ch", "ja", "ki",  "sk", "ąb", "ów", "eń"};
        return Word(kSyllables);
    }

    // One to three syllables.
    template <size_t N>
    std::string Word(const char* const (&syllables)[N]) {
        std::string word;
        const uint64_t parts = 1 + Below(3);
        for (uint64_t i = 0; i < parts; ++i) word += syllables[Below(N)];
        return word;
    }

    std::string FreshLine() {
        if (mix_ == Mix::kCyrillic || mix_ == Mix::kPolish) {
            if (Below(100) < percent_) {
                const bool cyrillic = mix_ == Mix::kCyrillic;
                std::string line = cyrillic ? CyrillicWord() : PolishWord();
                line += " " + (cyrillic ? CyrillicWord() : PolishWord());
                if (Below(2)) line += " " + std::to_string(Below(1000));
                return line;
            }
            return LatinLine(Below(9));
        }
        return LatinLine(Below(10));
    }

    std::string LatinLine(uint64_t kind) {
        if (kind < 5) {
            static const char* kHosts[] = {"mail.ru", "gmail.com", "ya.ru", "bk.ru", "inbox.net"};
            std::string line = LatinWord();
            if (Below(4) == 0) line += "." + LatinWord();
            line += std::to_string(Below(100000));
            return line + "@" + kHosts[Below(std::size(kHosts))];
        }
        if (kind < 9) {
            std::string line = LatinWord() + " " + LatinWord();
            if (Below(2)) line += " " + LatinWord();
            if (Below(2)) line += " " + std::to_string(Below(1000));
            return line;
        }
        if (mix_ == Mix::kAscii) return LatinWord() + "." + LatinWord();
        std::string line = CyrillicWord() + " " + CyrillicWord();
        if (Below(2)) line += " " + std::to_string(Below(1000));
        return line;
    }

    std::string CaseVariant(std::string line) const {
        // The default lists change ASCII letters only; the Cyrillic part keeps its case.
        for (char& c : line) {
            if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
        }
        if (mix_ == Mix::kCyrillic || mix_ == Mix::kPolish) line = UpperNonAscii(line);
        return line;
    }

private:
    // Capitals of the two-byte letters the lists use (Cyrillic а-я, ё; Polish ą ć ę ł ń
    // ó ś ź ż); other characters stay as they are.
    static std::string UpperNonAscii(const std::string& line) {
        std::string out;
        for (size_t i = 0; i < line.size(); ++i) {
            const auto lead = static_cast<unsigned char>(line[i]);
            if (lead < 0xc0 || i + 1 >= line.size()) {
                out += line[i];
                continue;
            }
            const unsigned code =
                (lead & 0x1fu) << 6 | (static_cast<unsigned char>(line[++i]) & 0x3fu);
            unsigned upper = code;
            if (code >= 0x430 && code <= 0x44f) {
                upper = code - 0x20;
            } else if (code == 0x451) {
                upper = 0x401;
            } else if (code == 0xf3) {
                upper = 0xd3;
            } else if ((code >= 0x100 && code <= 0x17f) && code != 0x138) {
                // Latin Extended-A pairs capital and small: even-odd up to U+0137, odd-even
                // from U+0139 to U+0148 and from U+0179.
                const bool oddSmall = (code >= 0x139 && code <= 0x148) || code >= 0x179;
                const bool small = oddSmall ? (code % 2 == 0) : (code % 2 == 1);
                if (small) upper = code - 1;
            }
            out += static_cast<char>(0xc0 | upper >> 6);
            out += static_cast<char>(0x80 | (upper & 0x3f));
        }
        return out;
    }

    std::mt19937_64 random_;
    Mix mix_;
    uint64_t percent_;
};

// Reads the optional fourth argument; false when it is none of the known ones.
bool ParseMix(const char* argument, Mix& mix, uint64_t& percent) {
    mix = Mix::kDefault;
    percent = 0;
    if (argument == nullptr) return true;
    if (std::strcmp(argument, "ascii") == 0) {
        mix = Mix::kAscii;
        return true;
    }
    for (const auto& [name, which] :
         {std::pair{"cyrillic=", Mix::kCyrillic}, std::pair{"polish=", Mix::kPolish}}) {
        const size_t length = std::strlen(name);
        if (std::strncmp(argument, name, length) == 0) {
            char* end = nullptr;
            percent = std::strtoull(argument + length, &end, 10);
            mix = which;
            return end != argument + length && *end == '\0' && percent <= 100;
        }
    }
    return false;
}

}  // namespace

int main(int argc, char** argv) {
    Mix mix;
    uint64_t percent;
    if ((argc != 4 && argc != 5) || !ParseMix(argc == 5 ? argv[4] : nullptr, mix, percent)) {
        std::fprintf(stderr,
                     "usage: generate-lists LINES lf|crlf|mixed SEED "
                     "[ascii | cyrillic=PERCENT | polish=PERCENT]\n");
        return 2;
    }
    const uint64_t lines = std::strtoull(argv[1], nullptr, 10);
    const std::string endings = argv[2];
    Generator generator(std::strtoull(argv[3], nullptr, 10), mix, percent);

    std::vector<std::string> seen;
    std::string out;
    for (uint64_t i = 0; i < lines; ++i) {
        std::string line;
        if (seen.empty() || generator.Below(100) < 62) {
            line = generator.FreshLine();
            seen.push_back(line);
        } else {
            line = seen[generator.Below(seen.size())];
            if (generator.Below(10) == 0) line = generator.CaseVariant(line);
        }
        out += line;
        if (endings == "crlf" || (endings == "mixed" && generator.Below(2))) out += '\r';
        out += '\n';
        if (out.size() > (1u << 20)) {
            std::fwrite(out.data(), 1, out.size(), stdout);
            out.clear();
        }
    }
    std::fwrite(out.data(), 1, out.size(), stdout);
    return std::ferror(stdout) ? 1 : 0;
}
