#pragma once

#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>

class QWidget;

namespace platform {

// What a save panel asks for.
struct SavePanel {
    // File name extensions offered ("txt", "md"); the first one is added to a
    // name typed without one.
    QStringList allowedFileTypes;
    // The folder the panel opens in; empty: that of a panel that names none
    // (see below).
    QString directory = {};
    // The name the panel offers, chosen for the person to keep or type over.
    QString fileName = {};
};

// What an open panel shows. It opens where a panel that names no folder
// opens (see below).
struct OpenPanel {
    QString message;
    // The confirming button's title.
    QString prompt;
    // Folders are chosen rather than files.
    bool choosesFolders = false;
    // The filters offered, first one first, each a title and its patterns
    // ("Audio Files (*.mp3 *.wav)"); none: every file is shown.
    QStringList nameFilters = {};
};

// Where the person keeps documents: the documents folder, the home folder
// while there is none.
QString documentsFolder();

// Save and open panels shown as sheets on one window: only that window waits
// for the answer. The application uses Qt's file dialogs; tests install one
// that answers at once. Main thread only.
class FilePanelPresenter {
public:
    virtual ~FilePanelPresenter() = default;

    // `completion` gets the chosen path, or nothing when the user cancelled.
    virtual void beginSavePanel(const SavePanel& panel, QWidget* window,
                                std::function<void(std::optional<QString> path)> completion) = 0;
    virtual void beginOpenPanel(const OpenPanel& panel, QWidget* window,
                                std::function<void(std::optional<QString> path)> completion) = 0;

    // The installed presenter (Qt's dialogs unless tests installed another).
    static FilePanelPresenter& current();
    // Installs `presenter` (null puts Qt's back); answers the old one.
    static std::shared_ptr<FilePanelPresenter> setCurrent(std::shared_ptr<FilePanelPresenter> presenter);
};

// Window-modal QFileDialogs. A panel that names no folder opens in the
// folder of the file last chosen in one of them while that folder is there,
// else in documentsFolder(): never in the folder the program was started
// from, which the person did not choose.
class QtFilePanelPresenter : public FilePanelPresenter {
public:
    void beginSavePanel(const SavePanel& panel, QWidget* window,
                        std::function<void(std::optional<QString> path)> completion) override;
    void beginOpenPanel(const OpenPanel& panel, QWidget* window,
                        std::function<void(std::optional<QString> path)> completion) override;
};

}  // namespace platform
