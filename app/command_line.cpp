/*
 * Turns the program's arguments into a COMMAND_LINE and answers those that need no editor.
 * parse_command_line only fills the structure and prints nothing; answer_command_line then does
 * the printing and gives the exit code, or -1 when the editor should start. Neither keeps any
 * state between calls.
 */
#include "app/command_line.h"

#include <cstdio>
#include <cstring>

const char* const editor_usage = "usage: talvoric [FILE.mivo]\n";

const char* const editor_help =
    "Talvoric: an editor for two-dimensional colour gradients.\n"
    "\n"
    "usage: talvoric [FILE.mivo]\n"
    "\n"
    "Opens the project FILE.mivo right after start-up, as File > Open would;\n"
    "without it the editor starts with an empty 320 x 240 document. The\n"
    "graphics-mode selector comes first: Return accepts a window of 800 x 600.\n"
    "File > Exit or the window's close button ends the editor.\n"
    "\n"
    "Options:\n"
    "  -h, --help     show this help and exit\n"
    "  --version      show the version and exit\n"
    "  --             the next argument is the file, even if it starts with '-'\n"
    "\n"
    "The data file mivodata.dat and the language file default.sarnix_lang are\n"
    "looked for in the current folder, then beside the program, then in\n"
    "../share/talvoric/ from the program's folder.\n"
    "\n"
    "Unsaved work is kept in $XDG_STATE_HOME/talvoric/ (~/.local/state/talvoric/)\n"
    "and offered back at the next start after a crash, a signal or a lost display.\n"
    "The language, automatic rendering, the file selectors' folders and the\n"
    "recent projects are remembered in $XDG_CONFIG_HOME/talvoric/settings\n"
    "(~/.config/talvoric/settings).\n"
    "\n"
    "Exit codes: 0 done, 1 the X display was lost, 2 wrong arguments, 128 + the\n"
    "signal for SIGTERM, SIGHUP, SIGINT and the other exit signals, 255 no X\n"
    "display (DISPLAY unset or unreachable); any other failed start-up ends with\n"
    "254 to 247 (-2 to -9) after its message.\n";

// TALVORIC_VERSION comes from the build (cmake/release.cmake).
const char* const editor_version = "talvoric (Talvoric) " TALVORIC_VERSION "\n";

COMMAND_LINE parse_command_line(int argc, const char* const* argv) {
  COMMAND_LINE command;
  bool options_ended = false;
  for (int i = 1; i < argc; ++i) {
    // A null entry becomes "", so arg[0] can be read below and the entry is reported as an empty
    // file name.
    const char* const arg = argv[i] != nullptr ? argv[i] : "";
    if (!options_ended && arg[0] == '-') {
      if (std::strcmp(arg, "--") == 0) {
        // Only the first "--" ends the options; a second one is taken as a file name.
        options_ended = true;
        continue;
      }
      if (std::strcmp(arg, "-h") == 0 || std::strcmp(arg, "--help") == 0) {
        command.action = COMMAND_LINE::HELP;
        return command;
      }
      if (std::strcmp(arg, "--version") == 0) {
        command.action = COMMAND_LINE::VERSION;
        return command;
      }
      command.action = COMMAND_LINE::USAGE;
      command.problem = std::strcmp(arg, "-") == 0
                            ? "the project must be a file, not standard input"
                            : std::string("unknown option ") + arg;
      return command;
    }
    // Must be refused here, because an empty project means that no file was given, both to the
    // check below and to the caller.
    if (arg[0] == '\0') {
      command.action = COMMAND_LINE::USAGE;
      command.problem = "an empty file name";
      return command;
    }
    if (!command.project.empty()) {
      command.action = COMMAND_LINE::USAGE;
      command.problem = "only one project can be opened";
      return command;
    }
    command.project = arg;
  }
  return command;
}

int answer_command_line(const COMMAND_LINE& command) {
  switch (command.action) {
    case COMMAND_LINE::HELP: std::fputs(editor_help, stdout); return 0;
    case COMMAND_LINE::VERSION: std::fputs(editor_version, stdout); return 0;
    case COMMAND_LINE::USAGE:
      // The usage text ends in its own newline, so the hint starts on a new line.
      std::fprintf(stderr, "talvoric: %s\n%sTry 'talvoric --help' for more.\n",
                   command.problem.c_str(), editor_usage);
      return 2;
    case COMMAND_LINE::RUN: break;
  }
  // Differs from both exit codes above, so the caller can tell "go on" from "exit with 0".
  return -1;
}
