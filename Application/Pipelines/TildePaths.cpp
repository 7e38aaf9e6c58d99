#include "Application/Pipelines/TildePaths.h"

#include <pwd.h>
#include <unistd.h>

#include <QDir>
#include <optional>
#include <vector>

namespace scrivloom {

namespace {

// The home folder of the password database entry that `lookup` (a getpw*_r
// call missing its first argument) finds; nothing without one.
template <typename Lookup>
std::optional<QString> homeFolderOfEntry(Lookup lookup) {
    long size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> buffer(size > 0 ? std::size_t(size) : 16384);
    passwd entry{};
    passwd* found = nullptr;
    if (lookup(&entry, buffer.data(), buffer.size(), &found) != 0 || !found || !found->pw_dir) {
        return std::nullopt;
    }
    return QString::fromLocal8Bit(found->pw_dir);
}

std::optional<QString> homeFolderOfUser(const QString& user) {
    const QByteArray name = user.toLocal8Bit();
    return homeFolderOfEntry([&](passwd* entry, char* buffer, std::size_t size, passwd** found) {
        return ::getpwnam_r(name.constData(), entry, buffer, size, found);
    });
}

// A home folder without its trailing slashes ("/" stays "/").
QString homeFolder() {
    // Without HOME, Qt answers "/"; a shell takes the account's own folder
    // from the password database instead, and so does this.
    std::optional<QString> home;
    if (qEnvironmentVariableIsEmpty("HOME")) {
        home = homeFolderOfEntry([](passwd* entry, char* buffer, std::size_t size, passwd** found) {
            return ::getpwuid_r(::getuid(), entry, buffer, size, found);
        });
    }
    QString folder = home.value_or(QDir::homePath());
    while (folder.size() > 1 && folder.endsWith(u'/')) {
        folder.chop(1);
    }
    return folder;
}

}  // namespace

QString expandingTildeInPath(const QString& path) {
    if (!path.startsWith(u'~')) {
        return path;
    }
    qsizetype slash = path.indexOf(u'/');
    if (slash < 0) {
        slash = path.size();
    }
    const QString user = path.mid(1, slash - 1);
    const std::optional<QString> home =
        user.isEmpty() ? std::optional<QString>(homeFolder()) : homeFolderOfUser(user);
    if (!home) {
        return path;
    }
    // "~/a" in a home of "/" is "/a", not "//a".
    const QString rest = path.mid(slash);
    return *home == QStringLiteral("/") && !rest.isEmpty() ? rest : *home + rest;
}

QString abbreviatingWithTildeInPath(const QString& path) {
    const QString home = homeFolder();
    if (home == QStringLiteral("/") || !path.startsWith(home)) {
        return path;
    }
    if (path.size() == home.size()) {
        return QStringLiteral("~");
    }
    return path.at(home.size()) == u'/' ? u'~' + path.mid(home.size()) : path;
}

}  // namespace scrivloom
