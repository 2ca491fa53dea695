// Every program the project builds answers --help with its usage and refuses an option it does not
// take, writing nothing: a misspelt option is never taken for a file name.
#include "generatorrun.h"

#include <gtest/gtest.h>

namespace {

bool emptyFolder(const std::filesystem::path& folder) {
    return std::filesystem::is_empty(folder);
}

TEST(CommandLine, HelpShowsTheUsageAndAnUnknownOptionIsAnError) {
    struct Program {
        const char* path;
        bool refusesUnknown; // the player passes what it does not know to Qt, as every Qt program does
    };
    const Program programs[] = {
        {GEN_CLICK, true}, {GEN_STONE, true},   {GEN_ICON, true}, {GEN_PICTURE, true}, {GEN_TUNE, true},
        {GEN_PHOTO, true}, {CARD_WRITER, true}, {MAKER, true},    {PLAYER, false},
    };
    const TempFolder folder;
    const std::filesystem::path before = std::filesystem::current_path();
    std::filesystem::current_path(folder.file(""));
    for (const Program& p : programs) {
        SCOPED_TRACE(p.path);
        const RunResult help = runProgram(p.path, {"--help"});
        EXPECT_EQ(help.exitCode, 0) << help.output;
        EXPECT_NE(help.output.find("sage: "), std::string::npos) << help.output;
        EXPECT_TRUE(emptyFolder(folder.file("")));
        if (!p.refusesUnknown)
            continue;
        for (const std::vector<std::string>& args :
             {std::vector<std::string>{"--no-such-option"}, std::vector<std::string>{"-x", "out"}}) {
            const RunResult unknown = runProgram(p.path, args);
            EXPECT_EQ(unknown.exitCode, 2) << unknown.output;
            EXPECT_NE(unknown.output.find("unknown option '" + args[0] + "'"), std::string::npos)
                << unknown.output;
            EXPECT_TRUE(emptyFolder(folder.file("")));
        }
    }
    std::filesystem::current_path(before);
}

} // namespace
