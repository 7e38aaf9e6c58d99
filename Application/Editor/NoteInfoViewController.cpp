#include "Application/Editor/NoteInfoViewController.h"

#include <QFormLayout>
#include <QPushButton>
#include <QVBoxLayout>

#include "Application/Editor/SelectableLabel.h"
#include "Application/Editor/StatisticsText.h"
#include "Application/Editor/StatusLine.h"
#include "Platform/AppKit/Workspace.h"
#include "Platform/Foundation/Dispatch.h"

namespace scrivloom {

const char* const NoteInfoViewController::kSupportPage = "https://scrivloom.org/support";

NoteInfoViewController::NoteInfoViewController(QWidget* parent) : QWidget(parent) {
    auto* figures = new QFormLayout;
    const auto addFigure = [&](const QString& caption) {
        auto* value = new SelectableLabel(this);
        value->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        value->setMinimumWidth(value->fontMetrics().horizontalAdvance(QStringLiteral("000000000")));
        figures->addRow(caption, value);
        return value;
    };
    charactersTextField = addFigure(tr("Characters"));
    nonWhiteSpaceharactersTextField = addFigure(tr("Without spaces"));
    wordsTextField = addFigure(tr("Words"));
    sentencesTextField = addFigure(tr("Sentences"));
    linesTextField = addFigure(tr("Lines"));
    averageTextField = addFigure(tr("Reading time"));
    aloudTextField = addFigure(tr("Speaking time"));

    auto* status = new SelectableLabel;
    statusTextField = status;
    // Room for the caret's place in the longest of notes.
    auto* statusLine = new StatusLine(status, QStringLiteral("Line: 0000000:00000"), this);
    auto* support = new QPushButton(tr("Support Scrivloom"), this);
    support->setFlat(true);
    // A click opens the page and leaves the keyboard with the note, as the
    // toolbar's buttons do; Tab still reaches the button.
    support->setFocusPolicy(Qt::TabFocus);
    connect(support, &QPushButton::clicked, this, &NoteInfoViewController::coffee);

    auto* column = new QVBoxLayout(this);
    column->addLayout(figures);
    column->addStretch();
    column->addWidget(statusLine);
    column->addWidget(support);

    statusTextField->clear();
    clearFigures();
}

NoteInfoViewController::~NoteInfoViewController() = default;

void NoteInfoViewController::clearFigures() {
    for (QLabel* field : {charactersTextField, nonWhiteSpaceharactersTextField, wordsTextField,
                          sentencesTextField, linesTextField, averageTextField, aloudTextField}) {
        field->clear();
    }
}

void NoteInfoViewController::refresh() {
    const unsigned long long generation = ++*generation_;
    if (!text) {
        clearFigures();
        return;
    }
    QPointer<NoteInfoViewController> panel(this);
    std::weak_ptr<int> alive = alive_;
    platform::Dispatch::global().async(
        [alive, latest = generation_, panel, generation, measured = *text]() mutable {
            // A later text is on its way, or this one changed: measuring it
            // (seconds of work on a long note) would only hold up the next one.
            TextStatisticsCounter counter;
            const bool measuredWhole = measured.forEachPart([&](QStringView part) {
                if (alive.expired() || latest->load() != generation) {
                    return false;
                }
                counter.add(part);
                return true;
            });
            // Let go of here, not when the worker lets its job go some time
            // later: it may be the note's text before the one taken anew.
            measured = NoteSnapshot();
            if (!measuredWhole || alive.expired() || latest->load() != generation) {
                return;
            }
            const TextStatistics statistics = counter.figures();
            platform::Dispatch::main().async([panel, latest, generation, statistics] {
                if (panel != nullptr && latest->load() == generation) {
                    panel->showStatistics(statistics);
                }
            });
        });
}

void NoteInfoViewController::abandonMeasurement() {
    ++*generation_;
}

void NoteInfoViewController::showStatistics(const TextStatistics& statistics) {
    charactersTextField->setText(QString::number(statistics.characters));
    nonWhiteSpaceharactersTextField->setText(QString::number(statistics.nonWhitespaceCharacters));
    wordsTextField->setText(QString::number(statistics.words));
    sentencesTextField->setText(QString::number(statistics.sentences));
    linesTextField->setText(QString::number(statistics.lines));
    averageTextField->setText(abbreviatedDuration(statistics.averageReadingTime));
    aloudTextField->setText(abbreviatedDuration(statistics.readingAloudTime));
    emit figuresShown();
}

bool NoteInfoViewController::hasFigures() const {
    return !charactersTextField->text().isEmpty();
}

void NoteInfoViewController::coffee() {
    platform::Workspace::shared().openURL(QUrl(QString::fromLatin1(kSupportPage)));
}

}  // namespace scrivloom
