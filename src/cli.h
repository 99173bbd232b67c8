// What the companion programs (vzdump, vzlint) share on their command
// lines: usage errors, the name standard input goes by, the answers to
// --help and --version, and the one-line report of a failed file.
#pragma once

// Says on standard error what was wrong and where to look, in two lines:
// "PROGRAM: what" and "Try 'PROGRAM --help'.". Returns false.
[[gnu::format(printf, 2, 3)]] bool usage(const char* program, const char* format, ...);

// "-" names standard input.
bool isstdin(const char* path);

// The name a file goes by in messages.
const char* shown(const char* path);

// Prints "PROGRAM: FILE: why" on standard error.
void complain(const char* program, const char* path, const char* why);

// Prints the text that --help or --version asks for; 0, or `failure` with a
// message when standard output cannot take it.
int answer(const char* program, const char* text, int failure);
