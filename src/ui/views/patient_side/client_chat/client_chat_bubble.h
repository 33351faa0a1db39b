#pragma once

#include "app_export.h"

#include <QWidget>

#include <memory>

class QTextLayout;

// One line of the compact coordination chat as a bubble, spanning its row: the
// patient's at the right in the primary colour, the therapist's at the left on
// the surface, at most 80 % of the window wide. Corners are rounded by 18,
// the lower one on the sender's side by 6. The text breaks between words, and
// inside a word longer than the bubble; the time sits 2 below it.
class APP_EXPORT ClientChatBubble : public QWidget
{
    Q_OBJECT

public:
    static constexpr double kRadius = 18;
    static constexpr double kSenderCorner = 6;
    static constexpr double kWidthShare = 0.8;

    ClientChatBubble(QString text, QString time, bool fromPatient, QWidget *parent = nullptr);
    ~ClientChatBubble() override;

    QString text() const { return _text; }
    QString time() const { return _time; }
    bool fromPatient() const { return _fromPatient; }
    // Where the bubble is drawn in a row `width` wide.
    QRectF bubbleRect(int width) const;
    // Lines of the text in a row `width` wide.
    int lineCount(int width) const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    struct Shaped;
    const Shaped &shapedFor(double textWidth) const;
    double widestText(int rowWidth) const;

    QString _text;
    QString _time;
    bool _fromPatient;
    mutable std::unique_ptr<Shaped> _shaped;
};
