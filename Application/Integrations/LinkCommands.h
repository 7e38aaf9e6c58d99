#pragma once

#include <QString>
#include <QUrl>
#include <vector>

#include "Application/Commands/Command.h"

namespace scrivloom {

// The web and mail links found in `text`, in text order, as they are opened:
// a link written with its scheme as written, a bare host or "www." form with
// "https://" in front, an e-mail address as "mailto:". Only http, https and
// mailto addresses are kept, so a "file:" or "ftp:" link found in a note
// never starts a local program.
std::vector<QUrl> linksToOpen(const QString& text);

// Opens every link of the text with the desktop's programs (asking first
// above ten) and completes with no text and success.
class ZOpenAllURLs : public Command {
public:
    QString name() const override;
    void run(Completion completion) override;
};

}  // namespace scrivloom
