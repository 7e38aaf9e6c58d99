#pragma once

#include <QLoggingCategory>
#include <QString>
#include <QStringList>
#include <QtGlobal>

namespace support {

// Keeps every Qt log line of the process while it lives, as
// "<category>: <message>", instead of printing it. With `rules`, those
// logging rules hold meanwhile (e.g. "scrivloom.telemetry.info=true"); the
// previous handler and rules come back at the end. Main thread only.
class CapturedLog {
public:
    explicit CapturedLog(const QString& rules = QString()) {
        current() = this;
        previous_ = qInstallMessageHandler(&CapturedLog::keep);
        if (!rules.isEmpty()) {
            QLoggingCategory::setFilterRules(rules);
        }
    }
    ~CapturedLog() {
        QLoggingCategory::setFilterRules(QString());
        qInstallMessageHandler(previous_);
        current() = nullptr;
    }
    CapturedLog(const CapturedLog&) = delete;
    CapturedLog& operator=(const CapturedLog&) = delete;

    const QStringList& lines() const { return lines_; }
    bool has(const QString& line) const { return lines_.contains(line); }

private:
    static CapturedLog*& current() {
        static CapturedLog* log = nullptr;
        return log;
    }
    static void keep(QtMsgType, const QMessageLogContext& context, const QString& message) {
        if (current() != nullptr) {
            current()->lines_.append(QString::fromUtf8(context.category) + QStringLiteral(": ") + message);
        }
    }

    QtMessageHandler previous_ = nullptr;
    QStringList lines_;
};

}  // namespace support
