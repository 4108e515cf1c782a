// The editor's command line: talvoric [FILE.mivo], --help, --version.
// Read before anything opens a display, so that the help and the version
// work without one.
#pragma once

#include <string>

struct COMMAND_LINE {
  enum ACTION {
    RUN,      // start the editor, opening project when it is not empty
    HELP,     // print the help on stdout, exit 0
    VERSION,  // print the version on stdout, exit 0
    USAGE     // print problem and the usage line on stderr, exit 2
  };
  ACTION action = RUN;
  std::string project;  // file-system name of the project to open
  std::string problem;  // what was wrong, for USAGE
};

// Reads argv[1..argc-1]. "--" ends the options: what follows is the file,
// even when it starts with '-'. A single "-" is not a file either (the
// editor reads no standard input).
COMMAND_LINE parse_command_line(int argc, const char* const* argv);

// For every action but RUN: prints what the action asks for and returns the
// exit code (0, or 2 for USAGE); -1 for RUN, printing nothing.
int answer_command_line(const COMMAND_LINE& command);

extern const char* const editor_usage;
extern const char* const editor_help;
extern const char* const editor_version;
