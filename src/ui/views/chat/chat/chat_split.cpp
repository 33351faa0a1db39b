/*
 * Places two widgets side by side by hand on each resize: the list takes its width first and the
 * pane gets the rest, never below zero.
 */
#include "ui/views/chat/chat/chat_split.h"

ChatSplit::ChatSplit(QWidget *left, QWidget *right, int listWidth, QWidget *parent)
    : QWidget(parent), _left(left), _right(right), _listWidth(listWidth)
{
    setObjectName(QStringLiteral("chat-split"));
    _left->setParent(this);
    _right->setParent(this);
    setMinimumHeight(320);
}

void ChatSplit::resizeEvent(QResizeEvent *)
{
    const int list = listWidthFor(width());
    _left->setGeometry(0, 0, list, height());
    _right->setGeometry(list + kGap, 0, std::max(0, width() - list - kGap), height());
}
