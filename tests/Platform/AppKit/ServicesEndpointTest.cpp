#include <gtest/gtest.h>
#include <signal.h>

#include <QCoreApplication>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStringList>
#include <chrono>
#include <vector>

#include "Platform/AppKit/ServicesEndpoint.h"

namespace {

// A dbus-daemon of the test's own; ended with the object.
class PrivateBus {
public:
    PrivateBus() {
        QProcess daemon;
        daemon.start(QStringLiteral("dbus-daemon"),
                     {QStringLiteral("--session"), QStringLiteral("--fork"),
                      QStringLiteral("--print-address=1"), QStringLiteral("--print-pid=1")});
        if (!daemon.waitForFinished(30000) || daemon.exitCode() != 0) {
            return;
        }
        const QStringList lines = QString::fromUtf8(daemon.readAllStandardOutput()).split(u'\n');
        address = lines.value(0);
        pid_ = lines.value(1).toInt();
    }
    ~PrivateBus() {
        if (pid_ > 0) {
            ::kill(pid_, SIGTERM);
        }
    }
    PrivateBus(const PrivateBus&) = delete;
    PrivateBus& operator=(const PrivateBus&) = delete;

    QString address;

private:
    int pid_ = 0;
};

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

// A text over the endpoint's limit, in UTF-8 bytes, is answered with a
// refusal that says why, the handler never sees it, and the next request is
// served.
TEST(ServicesEndpoint, ATextOverTheLimitIsRefusedWithAReasonAndTheNextRequestIsServed) {
    PrivateBus bus;
    ASSERT_FALSE(bus.address.isEmpty()) << "no dbus-daemon could be started";
    ::setenv("DBUS_SESSION_BUS_ADDRESS", bus.address.toUtf8().constData(), 1);
    std::vector<QString> received;
    platform::ServicesEndpoint::Handlers handlers;
    handlers.text = [&received](const QString& text) {
        received.push_back(text);
        return platform::ServicesEndpoint::Refusal();
    };
    // "h\u00e9llo" is six bytes in UTF-8, "h\u00e9llo, w" ten.
    platform::ServicesEndpoint endpoint(std::move(handlers), 8);
    ASSERT_EQ(endpoint.registerOnSessionBus(), platform::ServicesEndpoint::Registration::Registered);

    const CallResult refused = callText(bus.address, QStringLiteral("h\u00e9llo, w"));
    const CallResult served = callText(bus.address, QStringLiteral("h\u00e9llo"));

    EXPECT_NE(refused.status, 0);
    EXPECT_TRUE(refused.errors.contains(QStringLiteral("LimitsExceeded"))) << refused.errors.toStdString();
    EXPECT_TRUE(refused.errors.contains(QStringLiteral("larger than the 8 bytes a request may carry")))
        << refused.errors.toStdString();
    EXPECT_EQ(served.status, 0) << served.errors.toStdString();
    EXPECT_EQ(received, std::vector<QString>{QStringLiteral("h\u00e9llo")});
}

}  // namespace
