#include "ui/views/session/login/login_legal_row.h"

#include "ui/widgets/common/text_line.h"
#include "ui/widgets/common/text_link.h"

#include <QHBoxLayout>

namespace {

TextLine *plain(const QString &text, const LoginLegalRow::Params &params)
{
    auto *line = new TextLine(text, params.style);
    line->setFixedColor(params.text);
    line->setMaxLines(1);
    return line;
}

} // namespace

LoginLegalRow::LoginLegalRow(const Params &params, QWidget *parent)
    : WrapRow({{}, TextLine::advance(QStringLiteral(" "), params.style), 0}, parent)
{
    setObjectName(QStringLiteral("login-legal"));
    const auto link = [&](const QString &text, const QString &name) {
        auto *element = new TextLink({text, params.style, PaletteRole::primary, params.onOpen, true});
        element->setFixedColor(params.link);
        element->setFocusRingFixedColor(params.link);
        element->setObjectName(name);
        _links << element;
        return element;
    };
    addItem(plain(QStringLiteral("Al continuar aceptas los"), params));
    addItem(link(QStringLiteral("Términos"), QStringLiteral("login-terms")));
    addItem(plain(QStringLiteral("y la"), params));
    // The full stop keeps to the link it follows, on whichever run it lands,
    // and whatever width the run gives the pair: room to spare goes after
    // the stop, never between it and the link.
    auto *last = new QWidget;
    last->setObjectName(QStringLiteral("login-legal-end"));
    auto *lastRow = new QHBoxLayout(last);
    lastRow->setContentsMargins(0, 0, 0, 0);
    lastRow->setSpacing(0);
    TextLink *privacy = link(QStringLiteral("Política de privacidad"), QStringLiteral("login-privacy"));
    lastRow->addWidget(privacy);
    TextLine *stop = plain(QStringLiteral("."), params);
    stop->setObjectName(QStringLiteral("login-legal-stop"));
    lastRow->addWidget(stop);
    lastRow->addStretch(1);
    addItem(last);
}

#include "moc_login_legal_row.cpp"
