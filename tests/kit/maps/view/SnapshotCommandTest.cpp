/*
 * Runs the snapshot command-line entry point in-process with stdout and stderr captured, then
 * checks its exit code and output. A good run prints the written path and leaves a PNG whose pixel
 * size is the asked size times the scale. A bad command line exits with 2 and an error naming the
 * problem. A path that cannot be written exits with 1.
 */
#include <gtest/gtest.h>

#include <QImage>
#include <QTemporaryDir>
#include <string>
#include <vector>

#include "cli/maps/SnapshotCommand.h"

namespace {

struct CommandRun {
    int code;
    std::string out;
    std::string err;
};

// Builds a C-style argv with "snapshot" as the program name in front. Each pointer aims into the
// vector's own strings, so the vector must not change until the call returns. A trailing null ends
// the list, and argc does not count it. Output is captured only around the command call.
CommandRun run(std::vector<std::string> arguments) {
    arguments.insert(arguments.begin(), "snapshot");
    std::vector<char*> argv;
    for (auto& argument : arguments) argv.push_back(argument.data());
    argv.push_back(nullptr);
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    const int code = runSnapshotCommand(static_cast<int>(arguments.size()), argv.data());
    return {code, testing::internal::GetCapturedStdout(), testing::internal::GetCapturedStderr()};
}

TEST(SnapshotCommandTest, WritesThePngAtTheAskedSizeAndScale) {
    QTemporaryDir dir;
    // pixels is the expected image size: --size multiplied by --scale. For example, 120x90 at
    // --scale 2 gives 240x180, and with no --scale the size is unchanged.
    struct Case {
        std::vector<std::string> options;
        QSize pixels;
    } cases[] = {
        {{"--center", "48.8584,2.2945", "--span", "0.0055", "--size", "80x80"}, {80, 80}},
        {{"--center", "-33.8568,151.2153", "--span", "2", "--size", "120x90", "--type", "hybrid",
          "--scale", "2"},
         {240, 180}},
        {{"--center", "0,-150", "--span", "30", "--size", "64x32", "--type", "satellite", "--dark"},
         {64, 32}},
    };
    int index = 0;
    for (Case& c : cases) {
        const std::string file =
            dir.filePath(QStringLiteral("shot%1.png").arg(index++)).toStdString();
        // The output path goes last, as the positional argument after the options. Each case
        // writes its own indexed file, so one case's image cannot pass another case's check.
        c.options.push_back(file);
        const CommandRun result = run(c.options);
        EXPECT_EQ(result.code, 0) << result.err;
        // On success stdout holds exactly the written path plus a newline.
        EXPECT_EQ(result.out, file + "\n");
        const QImage image(QString::fromStdString(file), "PNG");
        EXPECT_EQ(image.size(), c.pixels) << file;
    }
}

TEST(SnapshotCommandTest, WrongCommandLinesSayWhatIsWrong) {
    struct Case {
        std::vector<std::string> arguments;
        std::string message;
    } cases[] = {
        {{"--span", "1", "--size", "80x80", "out.png"}, "--center is needed"},
        {{"--center", "91,0", "--span", "1", "--size", "80x80", "out.png"}, "--center takes"},
        {{"--center", "48.8,2.3", "--span", "0", "--size", "80x80", "out.png"}, "--span takes"},
        {{"--center", "48.8,2.3", "--span", "1", "--size", "80", "out.png"}, "--size takes"},
        {{"--center", "48.8,2.3", "--span", "1", "--size", "80x80", "--type", "terrain", "out.png"},
         "--type is"},
        {{"--center", "48.8,2.3", "--span", "1", "--size", "80x80"}, "an output file"},
        {{"--center", "48.8,2.3", "--span", "1", "--size", "80x80", "--zoom", "3", "out.png"},
         "unknown option --zoom"},
    };
    // Each bad line must exit with 2, print nothing to stdout and put the expected fragment
    // somewhere in stderr. Only a substring is matched, so the wording around it may change. A
    // latitude of 91 is outside the ±90 range, a span of 0 and a size without an x are rejected,
    // and the sixth case has every option but no output file.
    for (const Case& c : cases) {
        const CommandRun result = run(c.arguments);
        EXPECT_EQ(result.code, 2) << c.message;
        EXPECT_NE(result.err.find(c.message), std::string::npos) << result.err;
        EXPECT_TRUE(result.out.empty());
    }
}

TEST(SnapshotCommandTest, AnUnwritableFileFails) {
    const CommandRun result = run(
        {"--center", "48.8,2.3", "--span", "1", "--size", "10x10", "/nonexistent-folder/out.png"});
    // The missing folder passes the argument checks but fails when writing, which gives 1 rather
    // than the 2 used for command-line errors.
    EXPECT_EQ(result.code, 1);
    EXPECT_NE(result.err.find("cannot write"), std::string::npos);
}

}  // namespace
