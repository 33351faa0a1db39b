/*
 * Builds a QPainterPath from SVG path data in two passes: a regular expression splits the text
 * into command letters and numbers, then a loop consumes them in order. The loop remembers the
 * last command, the current point and the start of the subpath, because repeated operands,
 * relative coordinates and closing depend on them. Missing operands throw instead of yielding a
 * partial path.
 */
#include "ui/common/svg_path.h"

#include <QRegularExpression>
#include <QStringList>

UnsupportedSvgCommandError::UnsupportedSvgCommandError(const QString &command)
    : std::invalid_argument((QStringLiteral("Unsupported SVG command \"") + command + QStringLiteral("\"")).toStdString())
{
}

QPainterPath svgPath(const QString &data)
{
    // The fraction alternative comes first, so "-.5.25" splits into "-.5" and ".25"; spaces and
    // commas match nothing and are skipped.
    static const QRegularExpression token(QStringLiteral(R"([MLCZmlcz]|-?(?:\d*\.\d+|\d+)(?:[eE][+-]?\d+)?)"));
    QStringList tokens;
    for (auto it = token.globalMatch(data); it.hasNext();)
        tokens.append(it.next().captured());

    QPainterPath path;
    QChar command;
    QPointF current(0, 0);
    QPointF subpathStart(0, 0);
    qsizetype i = 0;
    const auto isCommand = [](const QString &t) { return t.size() == 1 && t.at(0).isLetter(); };
    const auto number = [&]() -> double {
        // A command letter or the end of the data where an operand is due throws, naming the
        // current command: "M 1" fails on M.
        if (i >= tokens.size() || isCommand(tokens.at(i)))
            throw UnsupportedSvgCommandError(QString(command));
        return tokens.at(i++).toDouble();
    };

    while (i < tokens.size()) {
        const QString &t = tokens.at(i);
        if (isCommand(t)) {
            command = t.at(0);
            ++i;
            if (command == QLatin1Char('Z') || command == QLatin1Char('z')) {
                path.closeSubpath();
                // Closing returns to the subpath's start, so a relative command that follows is
                // measured from there.
                current = subpathStart;
            }
            continue;
        }
        switch (command.unicode()) {
        case 'M': {
            const double x = number();
            const double y = number();
            current = subpathStart = QPointF(x, y);
            path.moveTo(current);
            // Further pairs after a move are lines: "M0 0 5 5" moves to (0, 0) and draws to (5,
            // 5).
            command = QLatin1Char('L');
            break;
        }
        case 'm': {
            const double dx = number();
            const double dy = number();
            current = subpathStart = current + QPointF(dx, dy);
            path.moveTo(current);
            command = QLatin1Char('l');
            break;
        }
        case 'L': {
            const double x = number();
            const double y = number();
            current = QPointF(x, y);
            path.lineTo(current);
            break;
        }
        case 'l': {
            const double dx = number();
            const double dy = number();
            current += QPointF(dx, dy);
            path.lineTo(current);
            break;
        }
        case 'C':
        case 'c': {
            // For a relative curve, all three points are offsets from where it starts: from (10,
            // 10), "c1 2 3 4 5 6" ends at (15, 16).
            const QPointF origin = command == QLatin1Char('c') ? current : QPointF(0, 0);
            double v[6];
            for (double &value : v)
                value = number();
            const QPointF c1 = origin + QPointF(v[0], v[1]);
            const QPointF c2 = origin + QPointF(v[2], v[3]);
            current = origin + QPointF(v[4], v[5]);
            path.cubicTo(c1, c2, current);
            break;
        }
        default:
            // Also reached by numbers before the first command, where the name is empty, and by
            // numbers right after a close.
            throw UnsupportedSvgCommandError(command.isNull() ? QString() : QString(command));
        }
    }
    return path;
}
