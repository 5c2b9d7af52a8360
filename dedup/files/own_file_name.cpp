#include "dedup/files/own_file_name.h"

#include <random>

namespace dedup {

std::string OwnFileName(const std::string& folder, const char* suffix) {
    static constexpr char kLetters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    static thread_local std::mt19937_64 generator{std::random_device{}()};
    std::string random(8, 'x');
    for (char& c : random) c = kLetters[generator() % (sizeof kLetters - 1)];
    return folder + ".nembrel-" + random + suffix;
}

}  // namespace dedup
