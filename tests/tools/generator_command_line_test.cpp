// Every profile generator answers the same command line the same way.

#include <gtest/gtest.h>

#include <QDir>
#include <QProcess>
#include <QTemporaryDir>

#include <string>
#include <vector>

namespace {

// The defaults stand for a run that did not end normally: -1 satisfies neither the checks for 0
// and 1 nor the one for a positive code.
struct GeneratorRun {
    int exitCode = -1;
    std::string out;
    std::string err;
};

// Whether `path` holds nothing, hidden entries included.
bool holdsNothing(const QString &path)
{
    // A folder that does not exist also counts as holding nothing, so a false result proves that
    // the folder is there and has content.
    return QDir(path).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot).isEmpty();
}

// Runs `program` in the empty folder `cwd`.
GeneratorRun runGenerator(const char *program, const QStringList &arguments, const QString &cwd)
{
    QProcess process;
    process.setWorkingDirectory(cwd);
    process.start(QString::fromUtf8(program), arguments);
    GeneratorRun run;
    // Covers a program that did not start, ran for more than 60 s or crashed; the exit code means
    // nothing after a crash. The output is dropped in these cases, so the messages of the checks
    // show it as empty.
    if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit)
        return run;
    run.exitCode = process.exitCode();
    run.out = process.readAllStandardOutput().toStdString();
    run.err = process.readAllStandardError().toStdString();
    return run;
}

class GeneratorCommandLine : public ::testing::TestWithParam<const char *> { };

// Runs once for each generator, with the same table of calls and expected texts, so a generator
// that words an answer differently fails here.
TEST_P(GeneratorCommandLine, AnswersEveryCallTheSameWay)
{
    struct Case {
        const char *what;
        QStringList arguments;
        bool succeeds;
        const char *said; // in stdout when it succeeds, in stderr when not
    };
    // The home is given as a relative name, so a profile written by mistake would land in the
    // folder that is checked afterwards. 99999999999999999999 is larger than any 64-bit integer,
    // whose unsigned maximum is about 1.8e19, so it tests overflow and not just a large count.
    const std::vector<Case> cases = {
        { "help", { "--help" }, true, "usage: " },
        { "short help", { "-h" }, true, "--cache-entries N" },
        { "unknown option", { "--home", "home", "--entries", "3" }, false, "entries" },
        { "count not a number", { "--home", "home", "--cookies", "many" }, false, "--cookies takes a whole number" },
        { "negative count", { "--home", "home", "--history", "-1" }, false, "--history takes a whole number" },
        { "count out of range", { "--home", "home", "--cache-entries", "99999999999999999999" }, false,
            "--cache-entries takes a whole number" },
        { "count without value", { "--home", "home", "--cookies" }, false, "cookies" },
        { "missing --home", { "--cookies", "3" }, false, "--home DIR is required" },
        { "the older positional home", { "home", "--cache-entries", "3" }, false, "unexpected argument 'home'" },
    };
    for (const Case &c : cases) {
        // A new folder for each case, so that files left by one call cannot fail the next.
        QTemporaryDir cwd;
        ASSERT_TRUE(cwd.isValid());
        const GeneratorRun run = runGenerator(GetParam(), c.arguments, cwd.path());
        if (c.succeeds) {
            EXPECT_EQ(run.exitCode, 0) << c.what << ": " << run.err;
            EXPECT_NE(run.out.find(c.said), std::string::npos) << c.what << ": " << run.out;
        } else {
            // Any positive code will do for a wrong call; a crash or a timeout leaves -1 and
            // fails.
            EXPECT_GT(run.exitCode, 0) << c.what;
            EXPECT_NE(run.err.find(c.said), std::string::npos) << c.what << ": " << run.err;
        }
        // Neither usage nor an error writes anything.
        EXPECT_TRUE(holdsNothing(cwd.path())) << c.what << " wrote into the current folder";
    }
}

// The working folder starts empty, so the generator has to create "home" itself. Only the presence
// of some content is checked, not the three counts.
TEST_P(GeneratorCommandLine, WritesAProfileWithNamedCounts)
{
    QTemporaryDir cwd;
    ASSERT_TRUE(cwd.isValid());
    const GeneratorRun run = runGenerator(
        GetParam(), { "--home", "home", "--cache-entries", "3", "--cookies", "2", "--history", "4" }, cwd.path());
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_FALSE(holdsNothing(cwd.filePath("home")));
}

// /dev/null is a device and not a folder, so nothing can be created below it, even when the tests
// run as root, whom a read-only folder would not stop. Here the exit code must be exactly 1.
TEST_P(GeneratorCommandLine, AHomeThatCannotBeWrittenEndsWithAnError)
{
    QTemporaryDir cwd;
    ASSERT_TRUE(cwd.isValid());
    const GeneratorRun run
        = runGenerator(GetParam(), { "--home", "/dev/null/home", "--cache-entries", "1" }, cwd.path());
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_FALSE(run.err.empty());
}

INSTANTIATE_TEST_SUITE_P(Generators, GeneratorCommandLine,
    ::testing::Values(QUILLET_GEN_CHROMIUM, QUILLET_GEN_FIREFOX, QUILLET_GEN_WEBKIT),
    [](const ::testing::TestParamInfo<const char *> &param) {
        // The names follow the order of the values above, so both have to change together. A
        // fourth generator would also be called "webkit" here, and GoogleTest does not accept
        // duplicate names.
        return std::string(param.index == 0 ? "chromium" : param.index == 1 ? "firefox" : "webkit");
    });

} // namespace
