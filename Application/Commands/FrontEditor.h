#pragma once

class QUrl;
class QWidget;

namespace scrivloom {

// The front editor as commands see it.
class FrontEditor {
public:
    virtual ~FrontEditor() = default;
    virtual void setEditable(bool editable) = 0;
    // False when the editor's view is not in a window (no sheet can be shown).
    virtual bool hasWindow() const = 0;
    // The window that sheets of the commands' own making go on, or null.
    virtual QWidget* sheetWindow() const { return nullptr; }
    // Recognises the text of an image file into the review sheet, where the
    // user takes or leaves it.
    virtual void recognizeText(const QUrl& imageFile) = 0;
};

}  // namespace scrivloom
