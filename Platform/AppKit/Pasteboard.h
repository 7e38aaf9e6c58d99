#pragma once

#include <QString>
#include <QUrl>
#include <memory>
#include <optional>
#include <vector>

namespace platform {

// A place that holds text for other programs (the general pasteboard) or for
// one exchange inside the application (a private pasteboard). Main thread only.
class Pasteboard {
public:
    virtual ~Pasteboard() = default;

    // The plain text held, or nothing when the pasteboard holds no text.
    virtual std::optional<QString> string() const = 0;
    // The plain text of the rich text held (HTML, else RTF), as a reader
    // sees it; nothing when neither is held or it cannot be read. A copy
    // from a browser or a word processor may hold nothing else.
    virtual std::optional<QString> richTextString() const = 0;
    // The local files held (a file manager's copy, a file request), in order.
    virtual std::vector<QUrl> fileURLs() const = 0;
    // Replaces everything held with `text` as plain text only (earlier
    // contents of any kind are dropped, so no richer copy of an older text
    // survives beside it).
    virtual void setString(const QString& text) = 0;
    // Drops everything held.
    virtual void clearContents() = 0;
    // Raised on every change of the contents, by us or by another program.
    virtual long changeCount() const = 0;

    // The system clipboard, unless tests installed another one.
    static Pasteboard& general();
    // Installs `pasteboard` as the general one (null puts the system
    // clipboard back) and answers the one it replaces.
    static std::shared_ptr<Pasteboard> setGeneral(std::shared_ptr<Pasteboard> pasteboard);
};

// A pasteboard that lives in memory only: the private pasteboard of one
// exchange, and the general pasteboard of tests.
class MemoryPasteboard : public Pasteboard {
public:
    std::optional<QString> string() const override { return text_; }
    // It holds plain text and files only.
    std::optional<QString> richTextString() const override { return std::nullopt; }
    std::vector<QUrl> fileURLs() const override { return fileURLs_; }
    void setString(const QString& text) override;
    // Replaces everything held with `urls`; those that are not local files are dropped.
    void setFileURLs(const std::vector<QUrl>& urls);
    void clearContents() override;
    long changeCount() const override { return changeCount_; }

private:
    std::optional<QString> text_;
    std::vector<QUrl> fileURLs_;
    long changeCount_ = 0;
};

}  // namespace platform
