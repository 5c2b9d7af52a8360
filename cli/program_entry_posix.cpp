#include "cli/program_entry.h"

int main(int argc, char** argv) {
    // File names are bytes here, as the file system keeps them.
    return ProgramMain(std::vector<std::string>(argv + 1, argv + argc));
}
