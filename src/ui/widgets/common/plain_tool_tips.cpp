/*
 * Filters tooltip events for the whole application and shows markup-like texts escaped, leaving
 * the others to Qt.
 */
#include "ui/widgets/common/plain_tool_tips.h"

#include <QApplication>
#include <QHelpEvent>
#include <QPointer>
#include <QTextDocument>
#include <QToolTip>
#include <QWidget>

void PlainToolTips::install()
{
    static QPointer<PlainToolTips> installed;
    // The application owns the filter; once it is deleted the pointer is null and install() works
    // again. Without a QApplication nothing happens.
    if (installed || !qobject_cast<QApplication *>(QCoreApplication::instance()))
        return;
    installed = new PlainToolTips;
    installed->setParent(QCoreApplication::instance());
    QCoreApplication::instance()->installEventFilter(installed);
}

QString PlainToolTips::shown(const QString &text)
{
    return Qt::mightBeRichText(text) ? Qt::convertFromPlainText(text, Qt::WhiteSpaceNormal) : text;
}

bool PlainToolTips::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::ToolTip || !watched->isWidgetType())
        return QObject::eventFilter(watched, event);
    auto *widget = static_cast<QWidget *>(watched);
    const QString text = widget->toolTip();
    if (text.isEmpty() || !Qt::mightBeRichText(text) || widget->property(kRichProperty).toBool())
        return QObject::eventFilter(watched, event);
    const auto *help = static_cast<QHelpEvent *>(event);
    QToolTip::showText(help->globalPos(), shown(text), widget, QRect(), widget->toolTipDuration());
    // Stops the event here, or the widget would show its own tooltip with the text read as markup.
    return true;
}

#include "moc_plain_tool_tips.cpp"
