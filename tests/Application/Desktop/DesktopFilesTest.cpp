/*
 * Checks the files that ship with the program against standard desktop tools and against the built
 * program itself. runTool finds a tool in PATH and runs it, and programOutput runs the built
 * binary without a display. The file paths, the binary and the version come from SCRIVLOOM_
 * macros. The checks cover four things. The desktop entry must pass desktop-file-validate, and its
 * Exec line and D-Bus activation must agree with the bus service file. Each MIME type it declares
 * must be one the program opens. The AppStream metadata must validate, and the manual page's
 * option list must match --help and format without warnings under groff.
 */
#include <gtest/gtest.h>

#include <QImageReader>
#include <QMimeDatabase>
#include <QRegularExpression>
#include <QSet>
#include <QStandardPaths>
#include <QString>
#include <QStringList>
#include <chrono>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "Platform/Foundation/Process.h"
#include "Platform/Text/FileType.h"
#include "tests/support/TempDir.h"

namespace {

struct ToolRun {
    // -1 marks a tool that was found but could not be started or did not exit normally. It fails
    // every status check, unlike nullopt, which means the tool is not installed.
    int status = -1;
    QString output;
};

// Runs the program found in PATH under `name` with `arguments`; standard
// output and error together. Nothing when it is not installed.
std::optional<ToolRun> runTool(const char* name, const std::vector<std::string>& arguments) {
    const QString path = QStandardPaths::findExecutable(QString::fromLatin1(name));
    if (path.isEmpty()) {
        return std::nullopt;
    }
    platform::ProcessOptions options;
    // Captures standard error into output too, so warnings on either stream fail the empty-output
    // checks.
    options.captureErrors = true;
    options.timeout = std::chrono::seconds(60);
    const auto run = platform::runProcess(path.toStdString(), arguments, "", options);
    // A timeout or any end other than a normal exit gives a ToolRun with status -1 and no output.
    if (!run || run->end != platform::ProcessEnd::Exited) {
        return ToolRun{};
    }
    return ToolRun{run->status, QString::fromStdString(run->output + run->errors)};
}

// The built program's answer to `arguments`, without a display.
QString programOutput(const std::vector<std::string>& arguments) {
    platform::ProcessOptions options;
    options.timeout = std::chrono::seconds(60);
    const auto run = platform::runProcess(SCRIVLOOM_PROGRAM, arguments, "", options);
    // Any failure or non-zero exit gives an empty string, which the callers assert against.
    return run && run->status == 0 ? QString::fromStdString(run->output) : QString();
}

QString fileText(const char* path) {
    return QString::fromStdString(support::readFile(path));
}

// The long options ("--stdin") named in `text`, each once.
QSet<QString> longOptions(const QString& text) {
    QSet<QString> options;
    // The lookbehind rejects a match right after a word character or hyphen, so "a--b" and "---x"
    // yield nothing. An option must start with a lowercase letter, so "use --stdin." yields
    // "--stdin".
    static const QRegularExpression option(QStringLiteral("(?<![\\w-])--[a-z][a-z-]*"));
    for (const auto& match : option.globalMatch(text)) {
        options.insert(match.captured());
    }
    return options;
}

// The value of `key` in the desktop entry, as written.
QString entryValue(const QString& key) {
    for (const QString& line : fileText(SCRIVLOOM_DESKTOP_ENTRY).split(u'\n')) {
        // The first line in the file that starts with the key plus '=' wins. A missing key gives
        // an empty string.
        if (line.startsWith(key + u'=')) {
            return line.mid(key.size() + 1);
        }
    }
    return {};
}

TEST(DesktopEntry, PassesTheDesktopsValidator) {
    const auto run = runTool("desktop-file-validate", {SCRIVLOOM_DESKTOP_ENTRY});
    ASSERT_TRUE(run) << "desktop-file-validate is not installed (scripts/bootstrap installs it)";
    EXPECT_EQ(run->status, 0) << run->output.toStdString();
    EXPECT_TRUE(run->output.trimmed().isEmpty()) << "no warnings either: " << run->output.toStdString();
}

// A file manager hands the files over through %F, or, with a D-Bus activated
// entry, through the bus name that the entry's file name must equal.
TEST(DesktopEntry, HandsFilesOverAndIsStartedByTheBusNameItIsFiledUnder) {
    const QString text = fileText(SCRIVLOOM_DESKTOP_ENTRY);
    // The surrounding newlines force whole-line matches, so a longer Exec or DBusActivatable line
    // does not pass.
    EXPECT_TRUE(text.contains(QStringLiteral("\nExec=scrivloom %F\n"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("\nDBusActivatable=true\n"))) << text.toStdString();

    const QString service = fileText(SCRIVLOOM_BUS_SERVICE_FILE);
    // Takes the entry's file name after the last '/' and drops the 8 characters of ".desktop", so
    // "name.desktop" gives "name". The service file's Name must equal this.
    const QString stem =
        QStringLiteral(SCRIVLOOM_DESKTOP_ENTRY).section(u'/', -1).chopped(int(std::strlen(".desktop")));
    EXPECT_TRUE(service.contains(QStringLiteral("\nName=") + stem + u'\n')) << service.toStdString();
}

// Every declared type is one the program really opens, the way it decides
// when a file arrives: text into the note, an image it can read through
// text recognition, a recording through transcription.
TEST(DesktopEntry, DeclaresOnlyTypesTheProgramOpensAndTheKindsItOpens) {
    // SkipEmptyParts drops the empty piece after the list's trailing ';'.
    const QStringList declared = entryValue(QStringLiteral("MimeType")).split(u';', Qt::SkipEmptyParts);
    ASSERT_FALSE(declared.isEmpty());
    const QMimeDatabase database;
    QSet<QString> kinds;
    for (const QString& name : declared) {
        SCOPED_TRACE(name.toStdString());
        const QMimeType type = database.mimeTypeForName(name);
        ASSERT_TRUE(type.isValid());
        // mimeTypeForName resolves an alias to the canonical type, so a differing name means an
        // alias was declared.
        EXPECT_EQ(type.name(), name) << "the type's own name, not an alias";
        // Builds a file name from the type's preferred suffix, since the program's isImageFile and
        // isAudioVisualFile checks judge by extension.
        const QString sample = QStringLiteral("sample.") + type.preferredSuffix();
        if (name.startsWith(QStringLiteral("image/"))) {
            EXPECT_TRUE(platform::isImageFile(sample));
            EXPECT_TRUE(QImageReader::supportedMimeTypes().contains(name.toLatin1())) << "no reader for it";
            kinds.insert(QStringLiteral("image"));
        } else if (name.startsWith(QStringLiteral("audio/"))) {
            EXPECT_TRUE(platform::isAudioVisualFile(sample));
            kinds.insert(QStringLiteral("audio"));
        } else {
            // Any type that is neither image nor audio must be a kind of plain text, and its
            // suffix must not be mistaken for an image or a recording.
            EXPECT_TRUE(type.inherits(QStringLiteral("text/plain")));
            EXPECT_FALSE(platform::isImageFile(sample) || platform::isAudioVisualFile(sample));
            kinds.insert(QStringLiteral("text"));
        }
    }
    EXPECT_TRUE(declared.contains(QStringLiteral("text/plain")));
    EXPECT_TRUE(declared.contains(QStringLiteral("text/markdown")));
    EXPECT_EQ(kinds.size(), 3) << "text, images and recordings";
}

TEST(SoftwareCentreMetadata, PassesTheValidatorAndNamesThisRelease) {
    // --no-net keeps validation offline, and --strict makes warnings count as failures.
    const auto run = runTool("appstreamcli", {"validate", "--no-net", "--strict", SCRIVLOOM_METAINFO});
    ASSERT_TRUE(run) << "appstreamcli is not installed (scripts/bootstrap installs it)";
    EXPECT_EQ(run->status, 0) << run->output.toStdString();

    const QString text = fileText(SCRIVLOOM_METAINFO);
    // The version macro is pasted into the literal, so the metadata must carry a release entry for
    // exactly this version.
    EXPECT_TRUE(text.contains(QStringLiteral("<release version=\"" SCRIVLOOM_PROJECT_VERSION "\"")))
        << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("<launchable type=\"desktop-id\">") +
                              QStringLiteral(SCRIVLOOM_DESKTOP_ENTRY).section(u'/', -1) + u'<'));
    EXPECT_TRUE(text.contains(QStringLiteral("<binary>scrivloom</binary>")));
}

// The manual page lists exactly the options the program's help lists, so
// that neither can gain or lose one unnoticed.
TEST(ManualPage, ListsTheOptionsTheHelpLists) {
    const QString help = programOutput({"--help"});
    ASSERT_FALSE(help.isEmpty());
    const QSet<QString> helpOptions = longOptions(help);
    EXPECT_TRUE(helpOptions.contains(QStringLiteral("--service")));
    EXPECT_TRUE(helpOptions.contains(QStringLiteral("--version")));

    // The options section only: the examples further down use options too.
    const QString page = fileText(SCRIVLOOM_MANUAL_PAGE);
    const qsizetype start = page.indexOf(QStringLiteral("\n.SH OPTIONS\n"));
    // If no section follows, end is -1 and the negative length makes mid take the rest of the
    // page.
    const qsizetype end = page.indexOf(QStringLiteral("\n.SH "), start + 1);
    ASSERT_GE(start, 0);
    QString section = page.mid(start, end - start);
    // Man pages write a hyphen as "\-", so these are turned back into '-' before the option
    // pattern can see "--".
    section.replace(QStringLiteral("\\-"), QStringLiteral("-"));
    QSet<QString> pageOptions;
    const QStringList lines = section.split(u'\n');
    // Only the tag line right after each ".TP" is read, so options mentioned in descriptions are
    // not counted.
    for (qsizetype i = 0; i + 1 < lines.size(); ++i) {
        if (lines[i] == QStringLiteral(".TP")) {
            pageOptions.unite(longOptions(lines[i + 1]));
        }
    }
    EXPECT_FALSE(pageOptions.isEmpty());
    EXPECT_EQ(pageOptions, helpOptions)
        << "page: " << QStringList(pageOptions.begin(), pageOptions.end()).join(u' ').toStdString()
        << "\nhelp: " << QStringList(helpOptions.begin(), helpOptions.end()).join(u' ').toStdString();

    // -ww turns on all warnings and -z discards the formatted output, leaving only diagnostics in
    // the output.
    const auto run = runTool("groff", {"-man", "-ww", "-z", SCRIVLOOM_MANUAL_PAGE});
    ASSERT_TRUE(run) << "groff is not installed";
    EXPECT_EQ(run->status, 0);
    EXPECT_TRUE(run->output.trimmed().isEmpty())
        << "the page has no mark-up faults: " << run->output.toStdString();
}

TEST(ManualPage, NamesTheVersionTheProgramPrints) {
    EXPECT_EQ(programOutput({"--version"}).trimmed(), QStringLiteral("Scrivloom " SCRIVLOOM_PROJECT_VERSION));
    const QString page = fileText(SCRIVLOOM_MANUAL_PAGE);
    // The version must appear, quoted, on the ".TH" header line.
    EXPECT_TRUE(page.startsWith(QStringLiteral(".TH SCRIVLOOM 1 ")));
    EXPECT_TRUE(
        page.section(u'\n', 0, 0).contains(QStringLiteral("\"Scrivloom " SCRIVLOOM_PROJECT_VERSION "\"")));
}

}  // namespace
