// generate-lists LINES ENDINGS SEED [ascii] > FILE
// Writes a realistic list file: e-mail addresses and keyword phrases (words, digits, "@"
// and dots), about a tenth Cyrillic UTF-8, some 40 % of lines repeated, a share of the
// repeats in another letter case. ENDINGS is lf, crlf or mixed. The same arguments
// always give the same bytes. With "ascii", Latin lines stand in for the Cyrillic ones.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace {

class Generator {
public:
    Generator(uint64_t seed, bool asciiOnly) : random_(seed), asciiOnly_(asciiOnly) {}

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

    // One to three syllables.
    template <size_t N>
    std::string Word(const char* const (&syllables)[N]) {
        std::string word;
        const uint64_t parts = 1 + Below(3);
        for (uint64_t i = 0; i < parts; ++i) word += syllables[Below(N)];
        return word;
    }

    std::string FreshLine() {
        const uint64_t kind = Below(10);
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
        if (asciiOnly_) return LatinWord() + "." + LatinWord();
        std::string line = CyrillicWord() + " " + CyrillicWord();
        if (Below(2)) line += " " + std::to_string(Below(1000));
        return line;
    }

    static std::string CaseVariant(std::string line) {
        // ASCII letters only; the Cyrillic part keeps its case.
        for (char& c : line) {
            if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
        }
        return line;
    }

private:
    std::mt19937_64 random_;
    bool asciiOnly_;
};

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4 && !(argc == 5 && std::strcmp(argv[4], "ascii") == 0)) {
        std::fprintf(stderr, "usage: generate-lists LINES lf|crlf|mixed SEED [ascii]\n");
        return 2;
    }
    const uint64_t lines = std::strtoull(argv[1], nullptr, 10);
    const std::string endings = argv[2];
    Generator generator(std::strtoull(argv[3], nullptr, 10), argc == 5);

    std::vector<std::string> seen;
    std::string out;
    for (uint64_t i = 0; i < lines; ++i) {
        std::string line;
        if (seen.empty() || generator.Below(100) < 62) {
            line = generator.FreshLine();
            seen.push_back(line);
        } else {
            line = seen[generator.Below(seen.size())];
            if (generator.Below(10) == 0) line = Generator::CaseVariant(line);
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
