// The generators' command lines: --help answers with the usage, and a word that looks like an
// option the program does not take is refused, never taken for a file name to write.
#pragma once

#include <initializer_list>
#include <optional>

// usage is the line after "usage: PROGRAM ", for example "OUT.wav"; known lists the options the
// program takes ("--seconds"). The exit status when the program is done: 0 after printing the
// usage for -h or --help, 2 after naming an unknown option; nullopt to go on.
std::optional<int> answerHelpOrRefuse(int argc, char** argv, const char* usage,
                                      std::initializer_list<const char*> known = {});
