// A stand-in for the application shell in a benchmark run: one editor in a
// window, and every prompt sheet answered with OK and a fixed text, as a user
// who types the same answer each time would.
#pragma once

#include <QString>
#include <memory>

#include "Application/Commands/ShellServices.h"

namespace answeringshell {

class AnsweringShell : public scrivloom::ShellServices {
public:
    // Hand it to the measured command (Command::shell) before its run.
    explicit AnsweringShell(QString answer);
    ~AnsweringShell() override;
    AnsweringShell(const AnsweringShell&) = delete;
    AnsweringShell& operator=(const AnsweringShell&) = delete;

    scrivloom::FrontEditor* currentTextEditorViewController() override;
    // Answers the sheet on the main queue, after the command's run has returned.
    bool beginSheet(const std::shared_ptr<scrivloom::InputWindowController>& sheet) override;
    void endSheet(const std::shared_ptr<scrivloom::InputWindowController>& sheet) override;

private:
    class Editor : public scrivloom::FrontEditor {
    public:
        void setEditable(bool) override {}
        bool hasWindow() const override { return true; }
        // The measured commands return text, never an image to recognise.
        void recognizeText(const QUrl&) override {}
    };

    QString answer_;
    Editor editor_;
};

}  // namespace answeringshell
