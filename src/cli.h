// What the companion programs (vzdump, vzlint) share on their command
// lines: usage errors, the name standard input goes by, the answers to
// --help and --version, and the one-line report of a failed file.
#pragma once

#include <algorithm>
#include <string_view>
#include <vector>

// Says on standard error what was wrong and where to look, in two lines:
// "PROGRAM: what" and "Try 'PROGRAM --help'.". Returns false.
[[gnu::format(printf, 2, 3)]] bool usage(const char* program, const char* format, ...);

// "-" names standard input.
bool isstdin(const char* path);

// The name a file goes by in messages.
const char* shown(const char* path);

// Prints "PROGRAM: FILE: why" on standard error.
void complain(const char* program, const char* path, const char* why);

// Prints the text that --help or --version asks for, after the version the
// line "kernel: NAME" (the kernel this processor gets, so that a report of
// a fault says which code ran); 0, or `failure` with a message when
// standard output cannot take it.
struct commandline;
int answer(const commandline& cl, int failure);

// What a program's own option handler says of an argument.
enum class optionis { taken, unknown, wrong };

struct commandline {
    const char* program;
    const char* help;        // the text of -h, --help
    const char* version;     // the text of -V, --version
    const char* defaultfile; // read when no file is named
    bool severalfiles = false; // more than one file may be named
    std::vector<const char*> files = {}; // the files named, in order, or the default alone
    const char* answer = nullptr; // the text that -h, --help, -V or --version asks for
};

// Reads a command line the usual way: "--" ends the options, "-" is a file
// (standard input, which may be named once), -h or --help and -V or
// --version are answered at once (what follows them is not read), and files
// go to `files` in their order: any number of them with `severalfiles`,
// else at most one. Every other option goes to `option(arg, i)`, which may
// take the next argument by moving i.
// False after a usage error, which has been reported.
template <typename Option>
bool readcommandline(int argc, char** argv, commandline& cl, Option option) {
    bool optionsend = false;
    cl.files.clear();
    for (int i = 1; i < argc; ++i) {
        std::string_view arg = argv[i];
        bool isoption = !optionsend && arg.starts_with("-") && arg != "-";
        if (isoption && arg == "--") {
            optionsend = true;
        } else if (isoption && (arg == "-h" || arg == "--help" || arg == "-V" || arg == "--version")) {
            cl.answer = arg == "-h" || arg == "--help" ? cl.help : cl.version;
            break;
        } else if (isoption) {
            optionis is = option(arg, i);
            if (is == optionis::unknown)
                return usage(cl.program, "unknown option '%s'", argv[i]);
            if (is == optionis::wrong)
                return false;
        } else if (!cl.files.empty() && !cl.severalfiles) {
            return usage(cl.program, "extra operand '%s'", argv[i]);
        } else {
            cl.files.push_back(argv[i]);
        }
    }
    if (cl.files.empty())
        cl.files.push_back(cl.defaultfile);
    // Standard input gives its bytes once; a second reading would find it
    // empty and report that as a fault of its own.
    if (!cl.answer && std::count_if(cl.files.begin(), cl.files.end(), isstdin) > 1)
        return usage(cl.program, "- (standard input) can be named only once");
    return true;
}
