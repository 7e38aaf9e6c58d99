#pragma once

#include <QString>
#include <QStringView>

// Wrapping text at a width in characters (user-perceived characters).
// Stateless; any thread (a long text is wrapped in parts on several threads,
// and the call returns once every part is done).
namespace scrivloom {

// Greedy word wrap at `width` characters (a width below 1 counts as 1). Lines
// ended by a line break of the input keep their spaces; lines ended by a wrap,
// and the last line, lose the whitespace at both ends. A word longer than the
// width is cut into pieces of `width` characters. The whitespace a line is
// broken at goes with the break, so no continuation line starts with it.
QString wordWrapped(QStringView text, int width);
// The same wrap with every character taken by the general rules, one at a
// time; wordWrapped takes most lines a run at a time and must answer
// exactly what this answers.
QString wordWrappedByCharacters(QStringView text, int width);

// Inserts "\n" after every `every` characters (a count below 1 counts as 1),
// line breaks of the input included in the count; a text whose length is a
// multiple of the count ends with "\n".
QString characterWrapped(QStringView text, int every);

}  // namespace scrivloom
