// mkinstall: builds an installation folder from this build (see Installation.h).
//
//   mkinstall [--fresh] [--demo] [--bin DIR] [--data DIR] FOLDER
//
// --demo adds the demo's store linked to the simulated web store (DemoStep.h).
#include "mkinstall/DemoStep.h"
#include "mkinstall/Installation.h"

#include <cstring>
#include <iostream>

// Turns the command line into Options and runs one of the two builds. The exit code is 0 after a
// build or --help, 1 when the build throws, and 2 when the arguments cannot be used.
int main(int argc, char** argv) {
    sa::install::Options options;
    bool demo = false;
    // Set before the arguments are read, so that --bin and --data replace these defaults.
    options.binDir = sa::install::programDir();
    options.dataDir = sa::install::defaultDataDir();
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        if (arg == "--fresh") {
            options.fresh = true;
        } else if (arg == "--demo") {
            demo = true;
        } else if ((arg == "--bin" || arg == "--data") && i + 1 < argc) {
            (arg == "--bin" ? options.binDir : options.dataDir) = argv[++i];
        } else if (arg == "-h" || arg == "--help") {
            std::cout << "usage: mkinstall [--fresh] [--demo] [--bin DIR] [--data DIR] FOLDER\n";
            return 0;
        } else if (!arg.empty() && arg[0] != '-' && options.target.empty()) {
            options.target = arg;
        } else {
            // Also reached by a second folder, an empty argument, and --bin or --data in last
            // place, where no value follows.
            std::cerr << "mkinstall: unexpected argument " << arg << "\n";
            return 2;
        }
    }
    if (options.target.empty()) {
        std::cerr << "usage: mkinstall [--fresh] [--demo] [--bin DIR] [--data DIR] FOLDER\n";
        return 2;
    }
    try {
        const auto report = demo ? sa::install::buildDemoInstallation(options)
                                 : sa::install::buildInstallation(options);
        // The lines are printed once the build has returned, so a build that throws prints only
        // its error.
        for (const auto& line : report.lines)
            std::cout << line << "\n";
    } catch (const std::exception& e) {
        std::cerr << "mkinstall: " << e.what() << "\n";
        return 1;
    }
    return 0;
}
