/*
 * Holds a note as lines of runs and embeds and edits it by document position. A position counts
 * one per UTF-16 unit of text, one per embed and one per line end; length(), plainText(),
 * atomsOf() and the cita ranges share this count, so it has to change in all of them together.
 * replace() flattens the document to atoms, edits the flat list and rebuilds the lines, while cita
 * changes cut the runs of the touched lines in place. Both paths, like the constructor that takes
 * lines, end in normalise().
 */
#include "text/note_delta.h"

#include <algorithm>
#include <vector>

namespace ui {

namespace {

constexpr QChar kEmbedCharacter(u'\uFFFC');

// One document position, used for edits that cross runs and lines.
struct Atom {
    enum class Type { character, embed, lineEnd };
    Type type = Type::character;
    QChar character;
    NoteInline attrs;
    NoteEmbed embed;
    NoteBlockFormat block; // line ends only
};

// The index of an atom in the result is its document position. Lines "ab" and "c" give a, b, line
// end, c, line end: five atoms, the same as length(). The block format travels on the line end, so
// whoever removes a line end removes that format with it.
QList<Atom> atomsOf(const QList<NoteLine> &lines)
{
    QList<Atom> atoms;
    for (const NoteLine &line : lines) {
        for (const NoteLeaf &leaf : line.leaves) {
            if (const auto *run = std::get_if<NoteRun>(&leaf)) {
                for (QChar c : run->text)
                    atoms.append(Atom{Atom::Type::character, c, run->attrs, {}, {}});
            } else {
                atoms.append(Atom{Atom::Type::embed, {}, {}, std::get<NoteEmbed>(leaf), {}});
            }
        }
        atoms.append(Atom{Atom::Type::lineEnd, {}, {}, {}, line.block});
    }
    return atoms;
}

// The inverse of atomsOf(). Neighbouring characters with equal attributes go into one run, and an
// embed breaks the run because the last leaf is then no NoteRun.
QList<NoteLine> linesOf(const QList<Atom> &atoms)
{
    QList<NoteLine> lines;
    NoteLine current;
    for (const Atom &atom : atoms) {
        switch (atom.type) {
        case Atom::Type::character: {
            NoteRun *last = current.leaves.isEmpty() ? nullptr : std::get_if<NoteRun>(&current.leaves.last());
            if (last && last->attrs == atom.attrs)
                last->text.append(atom.character);
            else
                current.leaves.append(NoteRun{QString(atom.character), atom.attrs});
            break;
        }
        case Atom::Type::embed:
            current.leaves.append(atom.embed);
            break;
        case Atom::Type::lineEnd:
            // A line learns its block format only here, when its end is reached.
            current.block = atom.block;
            lines.append(std::move(current));
            current = NoteLine{};
            break;
        }
    }
    // Atoms left after the last line end become a paragraph line. replace() does not get here,
    // since it keeps the final line end.
    if (!current.leaves.isEmpty())
        lines.append(std::move(current));
    return lines;
}

// Debug form of the inline attributes, joined by commas: bold text with a cita "7" gives
// "b,cita=7".
QString attrsText(const NoteInline &a)
{
    QStringList parts;
    if (a.bold)
        parts << QStringLiteral("b");
    if (a.italic)
        parts << QStringLiteral("i");
    if (a.strike)
        parts << QStringLiteral("s");
    if (a.code)
        parts << QStringLiteral("code");
    if (a.link)
        parts << QStringLiteral("link=") + *a.link;
    if (a.cita)
        parts << QStringLiteral("cita=") + *a.cita;
    return parts.join(u',');
}

// Debug form of the block format, with the detail that matters for its kind: "h2" for a header of
// level 2, "bullet/1" for a bullet nested once.
QString blockText(const NoteBlockFormat &b)
{
    switch (b.kind) {
    case NoteBlockKind::paragraph:
        return QStringLiteral("p");
    case NoteBlockKind::header:
        return QStringLiteral("h%1").arg(b.headerLevel);
    case NoteBlockKind::bullet:
        return QStringLiteral("bullet/%1").arg(b.indent);
    case NoteBlockKind::ordered:
        return QStringLiteral("ordered/%1").arg(b.indent);
    case NoteBlockKind::checked:
        return QStringLiteral("checked/%1").arg(b.indent);
    case NoteBlockKind::unchecked:
        return QStringLiteral("unchecked/%1").arg(b.indent);
    case NoteBlockKind::quote:
        return QStringLiteral("quote");
    case NoteBlockKind::code:
        return QStringLiteral("code:") + b.language;
    }
    return {};
}

} // namespace

bool NoteBlockFormat::isList() const
{
    return kind == NoteBlockKind::bullet || kind == NoteBlockKind::ordered
           || kind == NoteBlockKind::checked || kind == NoteBlockKind::unchecked;
}

bool NoteInline::isPlain() const
{
    return !bold && !italic && !strike && !code && !link && !cita;
}

// An embed counts one here because atomsOf() and plainText() also give it one position.
int NoteLine::length() const
{
    int length = 0;
    for (const NoteLeaf &leaf : leaves) {
        if (const auto *run = std::get_if<NoteRun>(&leaf))
            length += int(run->text.size());
        else
            length += 1;
    }
    return length;
}

NoteDelta::NoteDelta() : _lines{NoteLine{}} {}

NoteDelta::NoteDelta(QList<NoteLine> lines) : _lines(std::move(lines))
{
    normalise();
}

// Restores the rules other methods lean on: no empty runs, no two neighbouring runs with equal
// attributes, at least one line. Equality of two deltas compares the leaves as stored, so without
// the merge the same text cut differently would compare as different.
void NoteDelta::normalise()
{
    for (NoteLine &line : _lines) {
        QList<NoteLeaf> merged;
        merged.reserve(line.leaves.size());
        for (NoteLeaf &leaf : line.leaves) {
            if (auto *run = std::get_if<NoteRun>(&leaf)) {
                if (run->text.isEmpty())
                    continue;
                // Looked up in the merged list, not the old one, so an empty run between two equal
                // ones does not keep them apart: "ab", "", "cd" becomes "abcd".
                NoteRun *last = merged.isEmpty() ? nullptr : std::get_if<NoteRun>(&merged.last());
                if (last && last->attrs == run->attrs) {
                    last->text.append(run->text);
                    continue;
                }
            }
            merged.append(std::move(leaf));
        }
        line.leaves = std::move(merged);
    }
    // isEmpty() and replace() count on a line being there; replace() would otherwise clamp against
    // an empty atom list.
    if (_lines.isEmpty())
        _lines.append(NoteLine{});
}

QString NoteDelta::plainText() const
{
    QString text;
    for (const NoteLine &line : _lines) {
        for (const NoteLeaf &leaf : line.leaves) {
            if (const auto *run = std::get_if<NoteRun>(&leaf))
                text.append(run->text);
            else
                text.append(kEmbedCharacter);
        }
        text.append(u'\n');
    }
    return text;
}

int NoteDelta::length() const
{
    int length = 0;
    for (const NoteLine &line : _lines)
        length += line.length() + 1;
    return length;
}

// The block format is not looked at: a single bullet without text is empty too, while a line
// holding just an image is not.
bool NoteDelta::isEmpty() const
{
    return _lines.size() == 1 && _lines.first().isEmpty();
}

void NoteDelta::formatCita(int inicio, int largo, const std::optional<QString> &valor)
{
    formatCitas({CitaCambio{inicio, largo, valor}});
}

// Works in two steps: first the changes are sorted by the lines they touch, then each touched line
// is rebuilt once, however many changes fall on it. Untouched lines keep their leaves as they are.
void NoteDelta::formatCitas(const QList<CitaCambio> &cambios)
{
    if (cambios.isEmpty())
        return;
    // Where each line starts, to find the lines a change touches.
    std::vector<int> lineStarts;
    lineStarts.reserve(std::size_t(_lines.size()) + 1);
    int offset = 0;
    for (const NoteLine &line : _lines) {
        lineStarts.push_back(offset);
        offset += line.length() + 1;
    }
    // The extra entry is the document length, the end of the last line. Lines "abc" and "de" give
    // 0, 4, 7.
    lineStarts.push_back(offset);

    std::vector<std::vector<qsizetype>> changesOfLine(std::size_t(_lines.size()));
    for (qsizetype c = 0; c < cambios.size(); ++c) {
        const CitaCambio &cambio = cambios[c];
        if (cambio.largo <= 0)
            continue;
        auto first = std::upper_bound(lineStarts.begin(), lineStarts.end(), cambio.inicio);
        std::size_t index = first == lineStarts.begin() ? 0 : std::size_t(first - lineStarts.begin() - 1);
        for (; index < std::size_t(_lines.size()) && lineStarts[index] < cambio.inicio + cambio.largo; ++index)
            changesOfLine[index].push_back(c);
    }

    for (std::size_t index = 0; index < changesOfLine.size(); ++index) {
        if (changesOfLine[index].empty())
            continue;
        NoteLine &line = _lines[qsizetype(index)];
        QList<NoteLeaf> leaves;
        int position = lineStarts[index];
        for (NoteLeaf &leaf : line.leaves) {
            auto *run = std::get_if<NoteRun>(&leaf);
            if (!run) {
                leaves.append(std::move(leaf));
                position += 1;
                continue;
            }
            const int runStart = position;
            position += int(run->text.size());
            // The value of each character of the run after the changes.
            std::vector<std::optional<QString>> values(std::size_t(run->text.size()), run->attrs.cita);
            // The indices were pushed in the order of `cambios`, so where two ranges overlap the
            // later change overwrites the earlier one.
            for (qsizetype c : changesOfLine[index]) {
                const CitaCambio &cambio = cambios[c];
                // The change is cut to this run; when they do not overlap, `from` is not below
                // `to` and nothing is written.
                const int from = std::max(runStart, cambio.inicio);
                const int to = std::min(position, cambio.inicio + cambio.largo);
                for (int p = from; p < to; ++p)
                    values[std::size_t(p - runStart)] = cambio.valor;
            }
            // Cuts the run wherever the value changes: "abcd" with positions 1 and 2 set gives
            // "a", "bc" and "d", each with the run's other attributes.
            qsizetype start = 0;
            while (start < run->text.size()) {
                qsizetype end = start + 1;
                while (end < run->text.size() && values[std::size_t(end)] == values[std::size_t(start)])
                    ++end;
                NoteRun piece{run->text.mid(start, end - start), run->attrs};
                piece.attrs.cita = values[std::size_t(start)];
                leaves.append(std::move(piece));
                start = end;
            }
        }
        line.leaves = std::move(leaves);
    }
    // Removing a cita can leave neighbours with equal attributes, which are joined again here.
    normalise();
}

void NoteDelta::replace(int position, int removed, const QString &inserted)
{
    QList<Atom> atoms = atomsOf(_lines);
    // The final line end always stays.
    position = std::clamp(position, 0, int(atoms.size()) - 1);
    // One less than the atoms that remain, so a removal to the very end still spares the last line
    // end.
    removed = std::clamp(removed, 0, int(atoms.size()) - 1 - position);

    // Read before the removal, so replacing the first word of a line keeps that word's look. The
    // copy takes link and cita along with the marks. On an empty line neither neighbour is a
    // character and the text is plain.
    NoteInline typed;
    if (position > 0 && atoms[position - 1].type == Atom::Type::character)
        typed = atoms[position - 1].attrs;
    else if (atoms[position].type == Atom::Type::character)
        typed = atoms[position].attrs;

    atoms.remove(position, removed);

    // A new line end keeps the block format of the line it splits.
    NoteBlockFormat splitBlock;
    // Runs after the removal, so it finds the end of the line as already joined. A joined line
    // takes the format of the lower one: deleting the line end between a header and a paragraph
    // leaves a paragraph.
    for (qsizetype i = position; i < atoms.size(); ++i) {
        if (atoms[i].type == Atom::Type::lineEnd) {
            splitBlock = atoms[i].block;
            break;
        }
    }
    QList<Atom> insertedAtoms;
    for (QChar c : inserted) {
        if (c == u'\n')
            insertedAtoms.append(Atom{Atom::Type::lineEnd, {}, {}, {}, splitBlock});
        else
            insertedAtoms.append(Atom{Atom::Type::character, c, typed, {}, {}});
    }
    // Opens the gap in one shift, with blank atoms that the copy then overwrites.
    atoms.insert(position, insertedAtoms.size(), Atom{});
    std::copy(insertedAtoms.begin(), insertedAtoms.end(), atoms.begin() + position);

    _lines = linesOf(atoms);
    normalise();
}

// One text line per document line, such as [h1] "Title"{b} for a bold header.
QString NoteDelta::debugText() const
{
    QStringList lines;
    for (const NoteLine &line : _lines) {
        QString text = QStringLiteral("[") + blockText(line.block) + QStringLiteral("]");
        for (const NoteLeaf &leaf : line.leaves) {
            if (const auto *run = std::get_if<NoteRun>(&leaf)) {
                text += QStringLiteral(" \"") + run->text + u'"';
                if (!run->attrs.isPlain())
                    text += u'{' + attrsText(run->attrs) + u'}';
            } else {
                const auto &embed = std::get<NoteEmbed>(leaf);
                text += embed.kind == NoteEmbed::Kind::image
                            ? QStringLiteral(" <image ") + embed.source + u'>'
                            : QStringLiteral(" <divider>");
            }
        }
        lines << text;
    }
    return lines.join(u'\n');
}

} // namespace ui
