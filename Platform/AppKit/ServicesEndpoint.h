#pragma once

#include <QDBusAbstractAdaptor>
#include <QDBusContext>
#include <QObject>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace platform {

// The largest text a request carries, in UTF-8 bytes. A note may be larger,
// but the bus is no way to send it: the bus carries no message over 128 MiB,
// and every byte is held twice on the way, by the bus and by the
// application. Whole megabytes, so that a refusal says the limit exactly as
// a person reads sizes ("32 MB").
inline constexpr std::uint64_t kLargestServiceText = 32'000'000;

// "the 32 MB a request may carry": how a refusal names `largest`.
std::string requestLimitForPerson(std::uint64_t largest = kLargestServiceText);

// The application's services on the D-Bus session bus: the bus name
// "org.scrivloom.Scrivloom" (one running instance per user session) with
// the object "/org/scrivloom/Scrivloom" and its interface
// "org.scrivloom.Scrivloom.Services":
//
//   Text(s text)            text into the note
//   ProcessText(s text)     the command palette on the text
//   File(as paths)          the first file into the note
//   OpenFiles(as paths)     files opened as if given on the command line
//   Activate()              bring the running instance to the front
//
// Paths are absolute. The same object offers the desktop's own interface
// for programs started through the bus, "org.freedesktop.Application"
// (DesktopApplicationInterface below), so that a desktop that starts the
// program by its bus name can also hand it files. Each request is answered
// once its handler returned; only callers that run as the same user are
// served (a caller the bus cannot name a user for is answered with an error
// that says so). A text larger than the endpoint's limit is refused with an
// error that says so, before its handler sees it. The endpoint reads every
// message the bus carries, however large, and goes on serving after it;
// letting go of the name when the endpoint goes never waits for the bus. The handlers of the requests
// that put something into the note may refuse it too: the caller is then
// answered with kRefusedError and the handler's reason. Main thread only.
class ServicesEndpoint : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.scrivloom.Scrivloom.Services")

public:
    static const char* const kBusName;
    static const char* const kObjectPath;
    static const char* const kInterface;

    // Why a request was refused, or nothing when it was taken.
    using Refusal = std::optional<QString>;
    // The error name of a request that a handler refused.
    static const char* const kRefusedError;

    struct Handlers {
        std::function<Refusal(const QString& text)> text;
        std::function<void(const QString& text)> processText;
        std::function<Refusal(const QStringList& paths)> file;
        std::function<Refusal(const QStringList& paths)> openFiles;
        std::function<void()> activate;
    };

    // `largestText`: the limit on the texts of "Text" and "ProcessText", in
    // UTF-8 bytes.
    explicit ServicesEndpoint(Handlers handlers, std::uint64_t largestText = kLargestServiceText,
                              QObject* parent = nullptr);
    ~ServicesEndpoint() override;

    enum class Registration {
        // This process now owns the name and serves the requests.
        Registered,
        // Another process owns the name: an instance is already running.
        NameTaken,
        // No session bus can be reached; nothing is served.
        NoBus,
    };
    // Offers the object and claims the name on the session bus ($DBUS_SESSION_BUS_ADDRESS).
    Registration registerOnSessionBus();

public slots:
    Q_SCRIPTABLE void Text(const QString& text);
    Q_SCRIPTABLE void ProcessText(const QString& text);
    Q_SCRIPTABLE void File(const QStringList& paths);
    Q_SCRIPTABLE void OpenFiles(const QStringList& paths);
    Q_SCRIPTABLE void Activate();

private:
    // Serves its calls through handlers_ and the call's context here.
    friend class DesktopApplicationInterface;

    // False (and the caller answered with an error) for a caller that is
    // not this user.
    bool callerIsThisUser();
    // False (and the caller answered with an error) for a text over the limit.
    bool textFits(const QString& text);
    // Answers the caller with kRefusedError when the handler refused.
    void answer(const Refusal& refusal);
    // The desktop's Open: files as OpenFiles.
    void openFiles(const QStringList& paths);

    Handlers handlers_;
    std::uint64_t largestText_;
    bool registered_ = false;
};

// "org.freedesktop.Application" on the endpoint's object, the interface a
// desktop calls when its entry says the program is started through the bus:
//
//   Activate(a{sv} platform-data)                  as the endpoint's Activate
//   Open(as uris, a{sv} platform-data)             the local files among the
//                                                  addresses, as OpenFiles;
//                                                  none: as Activate
//   ActivateAction(s name, av parameter, a{sv})    answered with an error:
//                                                  the entry declares no actions
//
// Made by the endpoint as its child; the platform data (a start-up token) is
// not used.
class DesktopApplicationInterface : public QDBusAbstractAdaptor {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Application")

public:
    explicit DesktopApplicationInterface(ServicesEndpoint& endpoint);

public slots:
    void Activate(const QVariantMap& platformData);
    void Open(const QStringList& uris, const QVariantMap& platformData);
    void ActivateAction(const QString& name, const QVariantList& parameter, const QVariantMap& platformData);

private:
    // The bus puts the call's context on the endpoint, the adaptor's parent:
    // the caller is checked and answered there.
    ServicesEndpoint& endpoint_;
};

// What sending a request to the running instance gave.
struct ServiceRequestResult {
    bool delivered = false;
    // The running instance was reached and refused the request: too large,
    // from another user, or refused by its handler.
    bool refused = false;
    // Why it was not delivered.
    QString error;
    // Not delivered because the instance asked is gone: it ended (a crash, a
    // kill) before it answered, and the bus now names no owner of the
    // instance's name, so a start may become the instance itself.
    bool instanceGone = false;
};

// Calls `method` of the running instance's interface with `arguments` and
// waits for its answer. Needs a QCoreApplication.
ServiceRequestResult sendServiceRequest(const QString& method, const QVariantList& arguments);

}  // namespace platform
