#pragma once

#include "app_export.h"
#include "ui/theme/app_text_style.h"

#include <QLabel>
#include <QList>
#include <QRegularExpression>
#include <QString>

#include <functional>
#include <optional>

namespace ai {

// The text of an assistant's answer: bold "**" pieces, references
// "(ver 12-14)" and quotations in the accent colour, and every reference
// followed by a session mark "{s:<id>}" tappable (the reference and a small
// message icon behind it), calling `onQuote` with the session and the turns.
// Session marks behind references are hidden; any other mark stays as
// written. Every piece is escaped: an answer is never read as markup.
class APP_EXPORT ChatRichText : public QLabel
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
    const QList<Piece> &pieces() const { return _pieces; }

    static Prepared prepare(const QString &text);
    static QList<Piece> build(const QString &text);
    static const QRegularExpression &verPattern();
    static const QRegularExpression &markerPattern();

protected:
    bool event(QEvent *event) override;

private:
    void render();

    QString _answer;
    QuoteAction _onQuote;
    AppTextStyle _style;
    QList<Piece> _pieces;
};

} // namespace ai
