#pragma once

#include <QString>
#include <QStringList>
#include <chrono>
#include <optional>

namespace scrivloom {

// One text filter that another program offers: a small desktop-entry-like
// file in a "scrivloom/services" folder of the XDG data folders, for example
//
//   [Desktop Entry]
//   Type=Service
//   Icon=accessories-text-editor
//   X-Scrivloom-MenuTitle=Reverse Each Line (rev)
//   X-Scrivloom-Program=rev
//   X-Scrivloom-Arguments=
//   X-Scrivloom-AcceptsPlainText=true
//   X-Scrivloom-TimeLimit=30
//
// The program gets the text on its standard input and answers with the
// filtered text on its standard output; a non-zero exit is a failure. A
// program that draws the text answers with an image instead (a PNG or JPEG
// file, or any image of the type it declares under
// "X-Scrivloom-ReturnType=image/..."), whose text is then recognised.
struct ServiceDeclaration {
    // The menu title: shown in the palette, and the name the filter is run by.
    QString title;
    // The name of a theme icon drawn before the title, or nothing.
    std::optional<QString> image;
    // An absolute path, or a program name looked up in PATH when it runs.
    QString program;
    // The argument vector after the program name, passed as it is (no shell).
    QStringList arguments;
    // The MIME type the program answers with ("X-Scrivloom-ReturnType"), or
    // nothing: text, unless the answer is a PNG or JPEG file.
    std::optional<QString> returnType;
    // The longest a run may take before it is ended.
    std::chrono::milliseconds timeLimit{kDefaultTimeLimit};

    static constexpr std::chrono::milliseconds kDefaultTimeLimit{30'000};

    bool operator==(const ServiceDeclaration&) const = default;
};

// What reading one declaration file gave.
struct DeclarationReading {
    // The filter, when the file declares one that accepts plain text.
    std::optional<ServiceDeclaration> declaration;
    // Why the file is not a declaration at all (unreadable, no "[Desktop
    // Entry]" group, a line that is no "key=value", a bad value); empty when
    // it is well formed, including a well-formed file whose filter is not
    // kept (it does not accept plain text, has no title or program, or is
    // one of our own).
    QString problem;
};

// Reads the declaration in `contents`. Keys are those shown above; keys of
// other groups, localised keys ("Name[de]") and unknown keys are ignored.
// "X-Scrivloom-Arguments" is a list in the desktop-entry form: items end at
// an unescaped ";", and "\;", "\\", "\s", "\n", "\t" and "\r" stand for
// themselves. A title that contains "Scrivloom" is ours and is not kept.
DeclarationReading readServiceDeclaration(const QByteArray& contents);

// The name a filter is run by: `title` without a last parenthesised part,
// that is with the first run of white space that is followed by "(" and from
// which a ")" at the very end can be reached removed to the end ("Name (x)"
// gives "Name"; "A (b) c (d)" gives "A"; "A (b) c" stays as it is).
QString serviceNameOfTitle(const QString& title);

}  // namespace scrivloom
