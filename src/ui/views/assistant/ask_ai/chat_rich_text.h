#pragma once

#include "app_export.h"
#include "ui/theme/app_text_style.h"

#include <QList>
#include <QWidget>
#include <QRegularExpression>
#include <QString>

#include <functional>

#include <optional>

class QLabel;

namespace ai {

// The text of an assistant's answer: bold "**" pieces, references
// "(ver 12-14)" and quotations in the accent colour, and every reference
// followed by a session mark "{s:<id>}" tappable (the reference and a small
// message icon behind it), calling `onQuote` with the session and the turns.
// Session marks behind references are hidden; any other mark stays as
// written. Every piece is escaped: an answer is never read as markup.
//
// Each line of the answer is a label of its own: while an answer streams in,
// a chunk re-renders and lays out its last line only, however long the answer
// already is.
class APP_EXPORT ChatRichText : public QWidget
{
    Q_OBJECT

public:
    using QuoteAction = std::function<void(const QString &sesionId, const QList<qint64> &orders)>;

    // One drawn piece, in order (what the label shows, for its readers).
    struct Piece {
        enum class Kind { plain, quote, reference } kind = Kind::plain;
        QString text;
        bool bold = false;
        std::optional<QString> session; // set on tappable pieces only
        QList<qint64> orders;
        bool tappable() const { return session.has_value(); }
        bool operator==(const Piece &) const = default;
    };

    // The text with the consumed session marks taken out, and per reference
    // match (in text order) its position in that text and its session.
    struct Prepared {
        QString text;
        QList<qsizetype> starts;
        QList<std::optional<QString>> sessions;
    };

    ChatRichText(const QString &text, QuoteAction onQuote, std::optional<AppTextStyle> style = std::nullopt,
                 QWidget *parent = nullptr);

    void setAnswer(const QString &text);
    const QString &answer() const { return _answer; }
    // Every line's pieces, in order.
    QList<Piece> pieces() const;
    // The markup shown, the lines joined by "<br>".
    QString html() const;

    // What a screen reader reads for these pieces: their words, a reference
    // as "ver 12" (no brackets, no icon).
    static QString spokenText(const QList<Piece> &pieces);

    static Prepared prepare(const QString &text);
    static QList<Piece> build(const QString &text);
    static const QRegularExpression &verPattern();
    static const QRegularExpression &markerPattern();

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

signals:
    // A link of the shown text: "quote:<line>:<piece>".
    void linkActivated(const QString &link);

protected:
    bool event(QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    // Each line remembers its height for the last width asked, so laying out
    // a long answer measures only the lines that changed.
    struct Line {
        QString text;
        QList<Piece> pieces;
        QLabel *label = nullptr;
        mutable int measuredWidth = -1;
        mutable int measuredHeight = 0;
    };

    int lineHeight(const Line &line, int width) const;
    void placeLines();
    QLabel *makeLabel();
    void renderLine(qsizetype index);
    void activate(const QString &link);

    QString _answer;
    QuoteAction _onQuote;
    AppTextStyle _style;
    QList<Line> _lines;
};

} // namespace ai
