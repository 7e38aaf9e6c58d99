#include "Application/Shell/ServicesProvider.h"

#include <unistd.h>

#include <QCoreApplication>
#include <QFileInfo>
#include <QPointer>
#include <QUrl>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <functional>
#include <iostream>
#include <string_view>
#include <type_traits>

#include "Application/Shell/Diagnostics.h"
#include "Application/Shell/OutsideRequests.h"
#include "Platform/AppKit/Pasteboard.h"
#include "Platform/Text/Utf8.h"

namespace scrivloom {

namespace {

using platform::ServicesEndpoint;

std::vector<QUrl> fileURLs(const QStringList& paths) {
    std::vector<QUrl> urls;
    for (const QString& path : paths) {
        urls.push_back(QUrl::fromLocalFile(path));
    }
    return urls;
}

int sent(const platform::ServiceRequestResult& result) {
    if (result.refused) {
        std::cerr << "Scrivloom refused the request: " << result.error.toStdString() << std::endl;
        return 1;
    }
    if (!result.delivered) {
        std::cerr << "Scrivloom: the request did not reach a running Scrivloom: "
                  << result.error.toStdString() << std::endl;
        return 1;
    }
    return 0;
}

// Standard input as the text of a request; nothing, once said on standard
// error, when standardInputText() gives none or the text holds a NUL
// character: the bus carries text only up to its first NUL, and a request
// cut there would replace the note with part of the text.
std::optional<QString> requestText() {
    auto text = standardInputText(platform::kLargestServiceText);
    if (text && text->contains(QChar(u'\0'))) {
        std::cerr << "Scrivloom: standard input holds a NUL character, which a request cannot carry; nothing "
                     "was sent."
                  << std::endl;
        return std::nullopt;
    }
    return text;
}

// Sends a second start's files, or its wish to see the application, to the
// instance that holds the bus name.
platform::ServiceRequestResult handOverToRunningInstance(const QStringList& files) {
    if (files.isEmpty()) {
        return platform::sendServiceRequest(QStringLiteral("Activate"), {});
    }
    return platform::sendServiceRequest(QStringLiteral("OpenFiles"), {files});
}

// How often a start claims the name: again after an instance that held it
// was found gone, which takes its name with it, so that one claim more
// settles it (it is this start's, or a later start's that this one then
// hands over to).
constexpr int kClaims = 3;

void reportNoBus() {
    qCInfo(lcServices, "no session bus; other programs cannot send text to Scrivloom.");
}

constexpr std::string_view kUsage = "usage: scrivloom --service text|process-text|file [FILE...]";

}  // namespace

ServicesProvider::ServicesProvider(OutsideRequests& outside, std::function<void()> activate) {
    QPointer<OutsideRequests> weak(&outside);
    // The request's own pasteboard: what another program sends never
    // touches the user's clipboard.
    const auto withPasteboard = [weak](auto handle,
                                       const std::function<void(platform::MemoryPasteboard&)>& fill) {
        using Answer = std::invoke_result_t<decltype(handle), OutsideRequests&, const platform::Pasteboard&>;
        if (!weak) {
            return Answer();
        }
        platform::MemoryPasteboard request;
        fill(request);
        return (weak.data()->*handle)(request);
    };
    ServicesEndpoint::Handlers handlers;
    handlers.text = [withPasteboard](const QString& text) {
        return withPasteboard(&OutsideRequests::sendTextToNote,
                              [&text](auto& request) { request.setString(text); });
    };
    handlers.processText = [withPasteboard](const QString& text) {
        withPasteboard(&OutsideRequests::processPasteboard,
                       [&text](auto& request) { request.setString(text); });
    };
    handlers.file = [withPasteboard](const QStringList& paths) {
        return withPasteboard(&OutsideRequests::openFileFromService,
                              [&paths](auto& request) { request.setFileURLs(fileURLs(paths)); });
    };
    handlers.openFiles = [weak](const QStringList& paths) {
        return weak ? weak->openFiles(paths) : ServicesEndpoint::Refusal();
    };
    // A second start with no files asks for the application with nothing to open.
    handlers.activate = std::move(activate);
    endpoint_ = std::make_unique<ServicesEndpoint>(std::move(handlers));
}

ServicesProvider::~ServicesProvider() = default;

ServicesEndpoint::Registration ServicesProvider::registerOnSessionBus() {
    const auto registration = endpoint_->registerOnSessionBus();
    if (registration == ServicesEndpoint::Registration::NameTaken) {
        qCInfo(lcServices, "another Scrivloom serves this session; this one offers no services.");
    } else if (registration == ServicesEndpoint::Registration::NoBus) {
        reportNoBus();
    }
    return registration;
}

std::optional<int> ServicesProvider::registerOrHandOver(const QStringList& files) {
    // Claiming the name is the test of being first: a check before the claim
    // would let two starts at the same moment both see no instance. The
    // objects are offered before the name, so a second start's request
    // finds them and is answered once this instance's event loop runs.
    // An instance killed a moment before may still hold the name as this
    // start claims it, and end without answering: this start then claims
    // the name again, and opens its own window once it has it.
    platform::ServiceRequestResult handedOver;
    for (int claim = 0; claim < kClaims; ++claim) {
        const auto registration = endpoint_->registerOnSessionBus();
        if (registration == ServicesEndpoint::Registration::NoBus) {
            reportNoBus();
        }
        if (registration != ServicesEndpoint::Registration::NameTaken) {
            return std::nullopt;
        }
        handedOver = handOverToRunningInstance(files);
        if (!handedOver.instanceGone) {
            break;
        }
        qCInfo(lcServices, "the Scrivloom that held the name ended without answering; claiming it again.");
    }
    return sent(handedOver);
}

std::optional<QString> standardInputText(std::uint64_t largest) {
    QByteArray bytes;
    char buffer[64 * 1024];
    for (;;) {
        const ssize_t count = ::read(STDIN_FILENO, buffer, sizeof buffer);
        if (count < 0 && errno == EINTR) {
            continue;
        }
        if (count < 0) {
            std::cerr << "Scrivloom: standard input cannot be read: " << std::strerror(errno) << std::endl;
            return std::nullopt;
        }
        if (count == 0) {
            break;
        }
        // Checked as it arrives: an endless input (a device, a program that
        // never stops) is refused at the limit instead of read until memory
        // runs out.
        if (static_cast<std::uint64_t>(bytes.size()) + static_cast<std::uint64_t>(count) > largest) {
            std::cerr << "Scrivloom: standard input holds more than "
                      << platform::requestLimitForPerson(largest) << "; it was not taken." << std::endl;
            return std::nullopt;
        }
        bytes.append(buffer, count);
    }
    auto text = platform::decodedUtf8(bytes);
    if (!text) {
        std::cerr << "Scrivloom: standard input is not UTF-8 text." << std::endl;
    }
    return text;
}

QStringList absoluteFilePaths(const QStringList& arguments) {
    QStringList paths;
    for (const QString& argument : arguments) {
        const QUrl url(argument);
        const QString path = url.isLocalFile() ? url.toLocalFile() : argument;
        paths.push_back(QFileInfo(path).absoluteFilePath());
    }
    return paths;
}

std::optional<int> runServiceRequest(int argc, char** argv) {
    int serviceAt = -1;
    for (int i = 1; i < argc; ++i) {
        const std::string_view argument(argv[i]);
        if (argument == "--service" || argument.starts_with("--service=")) {
            serviceAt = i;
            break;
        }
    }
    if (serviceAt < 0) {
        return std::nullopt;
    }
    QCoreApplication application(argc, argv);
    QStringList arguments = QCoreApplication::arguments().mid(1);
    QString kind;
    const qsizetype at = arguments.indexOf(QStringLiteral("--service"));
    if (at >= 0 && at + 1 < arguments.size()) {
        kind = arguments.takeAt(at + 1);
        arguments.removeAt(at);
    } else if (at < 0) {
        for (qsizetype i = 0; i < arguments.size(); ++i) {
            if (arguments[i].startsWith(QStringLiteral("--service="))) {
                kind = arguments.takeAt(i).mid(int(std::string_view("--service=").size()));
                break;
            }
        }
    }
    if (kind == u"text" || kind == u"process-text") {
        if (!arguments.isEmpty()) {
            std::cerr << kUsage << " (the text comes from standard input)" << std::endl;
            return 2;
        }
        const auto text = requestText();
        if (!text) {
            return 1;
        }
        return sent(platform::sendServiceRequest(
            kind == u"text" ? QStringLiteral("Text") : QStringLiteral("ProcessText"), {*text}));
    }
    if (kind == u"file") {
        if (arguments.isEmpty()) {
            const auto text = requestText();
            if (!text) {
                return 1;
            }
            arguments = text->split(u'\n', Qt::SkipEmptyParts);
        }
        return sent(platform::sendServiceRequest(QStringLiteral("File"), {absoluteFilePaths(arguments)}));
    }
    std::cerr << kUsage << std::endl;
    return 2;
}

}  // namespace scrivloom
