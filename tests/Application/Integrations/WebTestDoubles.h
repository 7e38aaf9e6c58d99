#pragma once

#include <QUrl>
#include <memory>
#include <vector>

#include "Platform/AppKit/Alert.h"
#include "Platform/AppKit/Workspace.h"
#include "tests/support/RecordingWorkspace.h"

namespace webtest {

// Records every alert and answers it with the button the test chose.
class AnsweringAlerts : public platform::AlertPresenter {
public:
    int runModal(const platform::Alert& alert) override {
        shown.push_back(alert);
        return answer;
    }
    void beginSheet(const platform::Alert& alert, QWidget*, std::function<void(int)> completion) override {
        shown.push_back(alert);
        if (completion) {
            completion(answer);
        }
    }
    // Answered at once: no sheet stays to be ended.
    void endSheet(QWidget*) override {}
    std::vector<platform::Alert> shown;
    int answer = 0;
};

// Installs a recording workspace and these alerts for the lifetime of the object.
class RecordingDesktop {
public:
    RecordingDesktop() : previousAlerts_(platform::AlertPresenter::setCurrent(alerts)) {
        platform::Workspace::setShared(&workspace);
    }
    ~RecordingDesktop() {
        platform::Workspace::setShared(nullptr);
        platform::AlertPresenter::setCurrent(previousAlerts_);
    }
    RecordingDesktop(const RecordingDesktop&) = delete;
    RecordingDesktop& operator=(const RecordingDesktop&) = delete;

    support::RecordingWorkspace workspace;
    std::shared_ptr<AnsweringAlerts> alerts = std::make_shared<AnsweringAlerts>();

private:
    std::shared_ptr<platform::AlertPresenter> previousAlerts_;
};

}  // namespace webtest
