#include "cli/program_entry.h"
#include "dedup/files/standard_streams.h"

int main(int argc, char** argv) {
    // Before any file is opened: none of the program's own may take a closed stream's place.
    dedup::OpenStandardStreams();
    // File names are bytes here, as the file system keeps them.
    return ProgramMain(std::vector<std::string>(argv + 1, argv + argc));
}
