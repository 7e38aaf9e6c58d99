#include "Platform/AppKit/ServicesEndpoint.h"

#include <dbus/dbus.h>
#include <unistd.h>

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusReply>
#include <QUrl>

namespace platform {

namespace {

// A request waits this long for the running instance at most; its handlers
// only start work and answer at once.
constexpr int kRequestTimeoutMilliseconds = 25'000;

// What the session connection may hold of messages received and not yet
// handled. The bus library's default, 63 MiB, is less than one message the
// bus carries (up to 128 MiB): past it the library stops reading the
// connection and does not start again once the messages are handled, so one
// request that large, which any program of the session may send, left the
// application deaf to every later request and to the answers of its own
// calls. Only several of the largest messages at once, while the main
// thread is busy, fill this.
constexpr long kLargestReceived = 8L * DBUS_MAXIMUM_MESSAGE_LENGTH;

// The length of `text` in UTF-8, counted without making the bytes. A lone
// surrogate counts as the three bytes of the U+FFFD it becomes.
std::uint64_t utf8Length(const QString& text) {
    std::uint64_t length = 0;
    for (qsizetype at = 0; at < text.size(); ++at) {
        const char16_t code = text.at(at).unicode();
        if (QChar::isHighSurrogate(code) && at + 1 < text.size() && text.at(at + 1).isLowSurrogate()) {
            length += 4;
            ++at;
        } else {
            length += code < 0x80 ? 1 : code < 0x800 ? 2 : 3;
        }
    }
    return length;
}

}  // namespace

const char* const ServicesEndpoint::kBusName = "org.scrivloom.Scrivloom";
const char* const ServicesEndpoint::kObjectPath = "/org/scrivloom/Scrivloom";
const char* const ServicesEndpoint::kInterface = "org.scrivloom.Scrivloom.Services";
const char* const ServicesEndpoint::kRefusedError = "org.scrivloom.Scrivloom.Error.Refused";

ServicesEndpoint::ServicesEndpoint(Handlers handlers, std::uint64_t largestText, QObject* parent)
    : QObject(parent), handlers_(std::move(handlers)), largestText_(largestText) {
    new DesktopApplicationInterface(*this);
}

ServicesEndpoint::~ServicesEndpoint() {
    if (registered_) {
        QDBusConnection bus = QDBusConnection::sessionBus();
        bus.unregisterObject(QString::fromLatin1(kObjectPath));
        // Not waited for: the quit must not wait on the bus, and the bus lets
        // go of the name at the latest when the connection ends. The bus
        // handles the connection's messages in order, so a later call on it
        // finds the name gone.
        bus.interface()->asyncCall(QStringLiteral("ReleaseName"), QString::fromLatin1(kBusName));
    }
}

ServicesEndpoint::Registration ServicesEndpoint::registerOnSessionBus() {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected() || bus.interface() == nullptr) {
        return Registration::NoBus;
    }
    // Before the name is claimed, so the first request finds it raised.
    dbus_connection_set_max_received_size(static_cast<DBusConnection*>(bus.internalPointer()),
                                          kLargestReceived);
    // The object first, so that no request finds the name without it.
    if (!bus.registerObject(QString::fromLatin1(kObjectPath), this,
                            QDBusConnection::ExportScriptableSlots | QDBusConnection::ExportAdaptors)) {
        return Registration::NameTaken;
    }
    const auto reply = bus.interface()->registerService(QString::fromLatin1(kBusName),
                                                        QDBusConnectionInterface::DontQueueService,
                                                        QDBusConnectionInterface::DontAllowReplacement);
    if (!reply.isValid() || reply.value() != QDBusConnectionInterface::ServiceRegistered) {
        bus.unregisterObject(QString::fromLatin1(kObjectPath));
        return reply.isValid() ? Registration::NameTaken : Registration::NoBus;
    }
    registered_ = true;
    return Registration::Registered;
}

bool ServicesEndpoint::callerIsThisUser() {
    if (!calledFromDBus()) {
        return true;
    }
    const auto uid = connection().interface()->serviceUid(message().service());
    if (!uid.isValid()) {
        // Not another user: the bus did not say (the caller left, or the
        // bus did not answer in time).
        sendErrorReply(QDBusError::Failed,
                       QStringLiteral("Scrivloom could not tell who sent the request (%1); it was not taken.")
                           .arg(uid.error().message()));
        return false;
    }
    if (uid.value() == ::getuid()) {
        return true;
    }
    sendErrorReply(QDBusError::AccessDenied, QStringLiteral("Only the user who runs Scrivloom may use it."));
    return false;
}

std::string requestLimitForPerson(std::uint64_t largest) {
    const std::string size = largest % 1'000'000 == 0 ? std::to_string(largest / 1'000'000) + " MB"
                                                      : std::to_string(largest) + " bytes";
    return "the " + size + " a request may carry";
}

bool ServicesEndpoint::textFits(const QString& text) {
    if (utf8Length(text) <= largestText_) {
        return true;
    }
    sendErrorReply(QDBusError::LimitsExceeded,
                   QStringLiteral("The text is larger than %1; it was not taken.")
                       .arg(QString::fromStdString(requestLimitForPerson(largestText_))));
    return false;
}

void ServicesEndpoint::answer(const Refusal& refusal) {
    if (refusal && calledFromDBus()) {
        sendErrorReply(QString::fromLatin1(kRefusedError), *refusal);
    }
}

void ServicesEndpoint::Text(const QString& text) {
    if (callerIsThisUser() && textFits(text) && handlers_.text) {
        answer(handlers_.text(text));
    }
}

void ServicesEndpoint::ProcessText(const QString& text) {
    if (callerIsThisUser() && textFits(text) && handlers_.processText) {
        handlers_.processText(text);
    }
}

void ServicesEndpoint::File(const QStringList& paths) {
    if (callerIsThisUser() && handlers_.file) {
        answer(handlers_.file(paths));
    }
}

void ServicesEndpoint::OpenFiles(const QStringList& paths) {
    if (callerIsThisUser()) {
        openFiles(paths);
    }
}

void ServicesEndpoint::openFiles(const QStringList& paths) {
    if (handlers_.openFiles) {
        answer(handlers_.openFiles(paths));
    }
}

void ServicesEndpoint::Activate() {
    if (callerIsThisUser() && handlers_.activate) {
        handlers_.activate();
    }
}

DesktopApplicationInterface::DesktopApplicationInterface(ServicesEndpoint& endpoint)
    : QDBusAbstractAdaptor(&endpoint), endpoint_(endpoint) {}

void DesktopApplicationInterface::Activate(const QVariantMap&) {
    if (endpoint_.callerIsThisUser() && endpoint_.handlers_.activate) {
        endpoint_.handlers_.activate();
    }
}

void DesktopApplicationInterface::Open(const QStringList& uris, const QVariantMap&) {
    if (!endpoint_.callerIsThisUser()) {
        return;
    }
    QStringList paths;
    for (const QString& uri : uris) {
        if (const QUrl url(uri); url.isLocalFile()) {
            paths.push_back(url.toLocalFile());
        }
    }
    if (!paths.isEmpty()) {
        endpoint_.openFiles(paths);
    } else if (paths.isEmpty() && endpoint_.handlers_.activate) {
        endpoint_.handlers_.activate();
    }
}

void DesktopApplicationInterface::ActivateAction(const QString& name, const QVariantList&,
                                                 const QVariantMap&) {
    if (endpoint_.callerIsThisUser()) {
        endpoint_.sendErrorReply(QDBusError::NotSupported,
                                 QStringLiteral("Scrivloom has no action \"%1\".").arg(name));
    }
}

ServiceRequestResult sendServiceRequest(const QString& method, const QVariantList& arguments) {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        return {false, false, QStringLiteral("no session bus: ") + bus.lastError().message()};
    }
    QDBusMessage call = QDBusMessage::createMethodCall(
        QString::fromLatin1(ServicesEndpoint::kBusName), QString::fromLatin1(ServicesEndpoint::kObjectPath),
        QString::fromLatin1(ServicesEndpoint::kInterface), method);
    call.setArguments(arguments);
    const QDBusMessage reply = bus.call(call, QDBus::Block, kRequestTimeoutMilliseconds);
    if (reply.type() == QDBusMessage::ErrorMessage) {
        const bool refused = reply.errorName() == QDBusError::errorString(QDBusError::LimitsExceeded) ||
                             reply.errorName() == QDBusError::errorString(QDBusError::AccessDenied) ||
                             reply.errorName() == QLatin1String(ServicesEndpoint::kRefusedError);
        // The bus lets go of a name as it finds its owner's connection
        // closed, and answers a call still waiting on that owner then: asked
        // after the answer, it names no owner once the instance is gone.
        const QDBusReply<bool> owned =
            bus.interface()->isServiceRegistered(QString::fromLatin1(ServicesEndpoint::kBusName));
        const bool gone = !refused && owned.isValid() && !owned.value();
        return {false, refused, reply.errorMessage(), gone};
    }
    return {true, false, {}};
}

}  // namespace platform
