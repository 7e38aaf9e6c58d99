#include "Application/Commands/Pipette.h"

#include <QStringDecoder>
#include <QStringEncoder>
#include <memory>
#include <string>
#include <vector>

#include "Platform/Foundation/Dispatch.h"
#include "Platform/Foundation/Process.h"

namespace scrivloom {

namespace {

// Every byte counts: a byte-order mark at the start is part of the output, and
// a sequence cut off at the end is as invalid as a wrong byte.
std::optional<QString> decodedUtf8(const std::string& bytes) {
    QStringDecoder decoder(QStringDecoder::Utf8,
                           QStringConverter::Flag::Stateless | QStringConverter::Flag::ConvertInitialBom);
    QString text = decoder.decode(QByteArrayView(bytes.data(), static_cast<qsizetype>(bytes.size())));
    if (decoder.hasError()) {
        return std::nullopt;
    }
    return text;
}

// The text as UTF-8, or nothing when it holds a lone surrogate, which UTF-8
// cannot carry without loss.
std::optional<QByteArray> encodedUtf8(const QString& text) {
    QStringEncoder encoder(QStringEncoder::Utf8, QStringConverter::Flag::Stateless);
    QByteArray bytes = encoder.encode(text);
    if (encoder.hasError()) {
        return std::nullopt;
    }
    return bytes;
}

void deliver(std::shared_ptr<Pipette::Completion> completion, std::optional<QString> output,
             std::optional<std::int32_t> status) {
    platform::Dispatch::main().async(
        [completion = std::move(completion), output = std::move(output), status]() mutable {
            if (*completion) {
                (*completion)(std::move(output), status);
            }
        });
}

}  // namespace

void Pipette::run(const QString& launchPath, const std::optional<QStringList>& arguments,
                  const std::optional<QString>& input, Completion completion) {
    // Held through a shared pointer so the closure stays copyable whatever
    // the completion captures; it is only ever called on the main queue.
    auto shared = std::make_shared<Completion>(std::move(completion));
    platform::Dispatch::global().async([launchPath, arguments, input, shared]() mutable {
        const auto bytes = input ? encodedUtf8(*input) : std::nullopt;
        if (!bytes) {
            deliver(std::move(shared), std::nullopt, std::nullopt);
            return;
        }
        std::vector<std::string> argumentVector;
        for (const QString& argument : arguments.value_or(QStringList())) {
            argumentVector.push_back(argument.toStdString());
        }
        const auto result = platform::runProcess(launchPath.toStdString(), argumentVector,
                                                 std::string_view(bytes->constData(), bytes->size()));
        if (!result) {
            deliver(std::move(shared), std::nullopt, std::nullopt);
            return;
        }
        deliver(std::move(shared), decodedUtf8(result->output), result->status);
    });
}

void Pipette::runShell(const QString& commandLine, const std::optional<QString>& input,
                       Completion completion) {
    run(QStringLiteral("/bin/bash"), QStringList{QStringLiteral("-c"), commandLine}, input,
        std::move(completion));
}

}  // namespace scrivloom
