// morsk-docs WHAT OUT: writes morsk-cli's or morsk's manual page, or
// morsk-cli's bash completion, for the build to install.
#include <cstdio>
#include <fstream>
#include <string>

#include "cli_docs.h"

int main(int argc, char** argv)
{
    using namespace morsk::cli;
    if (argc != 3) {
        std::fputs("usage: morsk-docs morsk-cli.1|morsk.1|completion OUT\n", stderr);
        return 2;
    }
    const std::string what = argv[1];
    std::string text;
    if (what == "morsk-cli.1")
        text = CliManPage();
    else if (what == "morsk.1")
        text = WindowManPage();
    else if (what == "completion")
        text = BashCompletion();
    else {
        std::fprintf(stderr, "morsk-docs: unknown %s\n", argv[1]);
        return 2;
    }
    std::ofstream out(argv[2], std::ios::binary | std::ios::trunc);
    out << text;
    out.close();
    if (!out) {
        std::fprintf(stderr, "morsk-docs: cannot write %s\n", argv[2]);
        return 1;
    }
    return 0;
}
