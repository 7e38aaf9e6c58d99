#include "Application/Pipelines/TildePaths.h"

#include <pwd.h>
#include <unistd.h>

#include <QDir>
#include <optional>
#include <vector>

namespace scrivloom {

namespace {

// A home folder without its trailing slashes ("/" stays "/").
QString homeFolder() {
    QString home = QDir::homePath();
    while (home.size() > 1 && home.endsWith(u'/')) {
        home.chop(1);
    }
    return home;
}

std::optional<QString> homeFolderOfUser(const QString& user) {
    const QByteArray name = user.toLocal8Bit();
    long size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> buffer(size > 0 ? std::size_t(size) : 16384);
    passwd entry{};
    passwd* found = nullptr;
    if (::getpwnam_r(name.constData(), &entry, buffer.data(), buffer.size(), &found) != 0 || !found ||
        !found->pw_dir) {
        return std::nullopt;
    }
    return QString::fromLocal8Bit(found->pw_dir);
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
