#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStringList>
#include <chrono>
#include <memory>
#include <vector>

#include "Platform/AppKit/ServicesEndpoint.h"
#include "tests/support/PrivateSessionBus.h"

namespace {

struct CallResult {
    int status = -1;
    QString errors;
};

// Calls "Text" with `text` from another program over the bus at `address`,
// serving requests meanwhile.
CallResult callText(const QString& address, const QString& text) {
    QProcess client;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), address);
    client.setProcessEnvironment(environment);
    client.start(QStringLiteral("gdbus"),
                 {QStringLiteral("call"), QStringLiteral("--session"), QStringLiteral("--dest"),
                  QString::fromLatin1(platform::ServicesEndpoint::kBusName), QStringLiteral("--object-path"),
                  QString::fromLatin1(platform::ServicesEndpoint::kObjectPath), QStringLiteral("--method"),
                  QString::fromLatin1(platform::ServicesEndpoint::kInterface) + QStringLiteral(".Text"),
                  QStringLiteral("'") + text + QStringLiteral("'")});
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (client.state() != QProcess::NotRunning && std::chrono::steady_clock::now() < giveUp) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        client.waitForFinished(20);
    }
    CallResult result;
    if (client.state() == QProcess::NotRunning && client.exitStatus() == QProcess::NormalExit) {
        result.status = client.exitCode();
    } else {
        client.kill();
        client.waitForFinished();
    }
    result.errors = QString::fromUtf8(client.readAllStandardError());
    return result;
}

// The private session bus (the stock session configuration and its limits),
// in DBUS_SESSION_BUS_ADDRESS for the endpoint.
QString sessionBusAddress() {
    return QString::fromStdString(support::privateSessionBus());
}

// Calls `method` of the endpoint with `text` over `connection` and serves
// requests until the answer is there.
QDBusMessage callAndServe(const QDBusConnection& connection, const QString& method, const QString& text) {
    QDBusMessage call =
        QDBusMessage::createMethodCall(QString::fromLatin1(platform::ServicesEndpoint::kBusName),
                                       QString::fromLatin1(platform::ServicesEndpoint::kObjectPath),
                                       QString::fromLatin1(platform::ServicesEndpoint::kInterface), method);
    call << text;
    QDBusPendingCallWatcher answer(connection.asyncCall(call, 60'000));
    while (!answer.isFinished()) {
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    return answer.reply();
}

// Handlers that take every text into `received`.
platform::ServicesEndpoint::Handlers takingTexts(std::vector<QString>& received) {
    platform::ServicesEndpoint::Handlers handlers;
    handlers.text = [&received](const QString& text) {
        received.push_back(text);
        return platform::ServicesEndpoint::Refusal();
    };
    return handlers;
}

// A text over the endpoint's limit, in UTF-8 bytes, is answered with a
// refusal that says why, the handler never sees it, and the next request is
// served.
TEST(ServicesEndpoint, ATextOverTheLimitIsRefusedWithAReasonAndTheNextRequestIsServed) {
    const QString address = sessionBusAddress();
    ASSERT_FALSE(address.isEmpty()) << "no dbus-daemon could be started";
    std::vector<QString> received;
    // "h\u00e9llo" is six bytes in UTF-8, "h\u00e9llo, w" ten.
    platform::ServicesEndpoint endpoint(takingTexts(received), 8);
    ASSERT_EQ(endpoint.registerOnSessionBus(), platform::ServicesEndpoint::Registration::Registered);

    const CallResult refused = callText(address, QStringLiteral("h\u00e9llo, w"));
    const CallResult served = callText(address, QStringLiteral("h\u00e9llo"));

    EXPECT_NE(refused.status, 0);
    EXPECT_TRUE(refused.errors.contains(QStringLiteral("LimitsExceeded"))) << refused.errors.toStdString();
    EXPECT_TRUE(refused.errors.contains(QStringLiteral("larger than the 8 bytes a request may carry")))
        << refused.errors.toStdString();
    EXPECT_EQ(served.status, 0) << served.errors.toStdString();
    EXPECT_EQ(received, std::vector<QString>{QStringLiteral("h\u00e9llo")});
}

// Any program of the session may send a message as large as the bus carries,
// more than the bus library lets a connection hold received by default: it
// is refused for its size, and the endpoint goes on serving and lets go of
// its name when it goes.
TEST(ServicesEndpoint, AMessageAsLargeAsTheBusCarriesIsRefusedAndTheEndpointKeepsServing) {
    const QString address = sessionBusAddress();
    ASSERT_FALSE(address.isEmpty()) << "no dbus-daemon could be started";
    std::vector<QString> received;
    auto endpoint = std::make_unique<platform::ServicesEndpoint>(takingTexts(received));
    ASSERT_EQ(endpoint->registerOnSessionBus(), platform::ServicesEndpoint::Registration::Registered);
    const QDBusConnection sender =
        QDBusConnection::connectToBus(address, QStringLiteral("another program of the session"));
    ASSERT_TRUE(sender.isConnected());

    const QDBusMessage large = callAndServe(sender, QStringLiteral("Text"), QString(70'000'000, u'a'));
    const QDBusMessage normal = callAndServe(sender, QStringLiteral("Text"), QStringLiteral("h\u00e9llo"));
    endpoint.reset();
    const auto stillOwned = QDBusConnection::sessionBus().interface()->isServiceRegistered(
        QString::fromLatin1(platform::ServicesEndpoint::kBusName));
    QDBusConnection::disconnectFromBus(QStringLiteral("another program of the session"));

    EXPECT_EQ(large.errorName().toStdString(),
              QDBusError::errorString(QDBusError::LimitsExceeded).toStdString())
        << large.errorMessage().toStdString();
    EXPECT_EQ(normal.type(), QDBusMessage::ReplyMessage) << normal.errorMessage().toStdString();
    EXPECT_EQ(received, std::vector<QString>{QStringLiteral("h\u00e9llo")});
    ASSERT_TRUE(stillOwned.isValid()) << stillOwned.error().message().toStdString();
    EXPECT_FALSE(stillOwned.value()) << "the name is let go";
}

}  // namespace
