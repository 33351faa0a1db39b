/*
 * Splits a reasoning step at its "#@" marker into a title and an optional body, and keeps the body
 * only when it tells the reader something the title does not. That test reduces both parts to sets
 * of lowercase keywords and looks for a body word missing from the title. The sets serve only the
 * comparison; the returned text keeps its own case and punctuation, trimmed at the ends.
 */
#include "text/reasoning_text.h"

#include "text/valid_text.h"

#include <QRegularExpression>
#include <QSet>
#include <QStringList>

namespace ui {

namespace {

const QRegularExpression &puntuacion()
{
    static const QRegularExpression pattern(QStringLiteral(R"([^\p{L}\p{N}\s]+)"),
                                            QRegularExpression::UseUnicodePropertiesOption);
    return pattern;
}

const QRegularExpression &espacios()
{
    static const QRegularExpression pattern(QStringLiteral(R"(\s+)"),
                                            QRegularExpression::UseUnicodePropertiesOption);
    return pattern;
}

// Words that say nothing on their own in a reasoning step.
const QSet<QString> &palabrasVacias()
{
    // Entries must be lowercase, since they are looked up after the text has been lowercased.
    static const QSet<QString> words{
        QStringLiteral("a"),    QStringLiteral("al"),       QStringLiteral("como"),
        QStringLiteral("con"),  QStringLiteral("de"),       QStringLiteral("del"),
        QStringLiteral("el"),   QStringLiteral("en"),       QStringLiteral("la"),
        QStringLiteral("las"),  QStringLiteral("lo"),       QStringLiteral("los"),
        QStringLiteral("paciente"), QStringLiteral("que"),  QStringLiteral("se"),
        QStringLiteral("su"),   QStringLiteral("sus"),      QStringLiteral("un"),
        QStringLiteral("una"),  QStringLiteral("y"),
    };
    return words;
}

QSet<QString> palabrasClave(const QString &texto)
{
    // Surrogates are handled first because QRegularExpression fails to match on malformed UTF-16.
    QString normalizado = withValidSurrogates(texto).toLower();
    // A space, not nothing, replaces punctuation, so "fiebre/tos" gives two words instead of
    // "fiebretos".
    normalizado.replace(puntuacion(), QStringLiteral(" "));
    normalizado.replace(espacios(), QStringLiteral(" "));
    normalizado = normalizado.trimmed();
    QSet<QString> claves;
    if (normalizado.isEmpty())
        return claves;
    for (const QString &palabra : normalizado.split(u' ', Qt::SkipEmptyParts)) {
        if (!palabrasVacias().contains(palabra))
            claves.insert(palabra);
    }
    return claves;
}

bool cuerpoAgregaInformacion(const QString &titulo, const QString &cuerpo)
{
    const QSet<QString> delCuerpo = palabrasClave(cuerpo);
    if (delCuerpo.isEmpty())
        return false;
    const QSet<QString> delTitulo = palabrasClave(titulo);
    if (delTitulo.isEmpty())
        return true;
    // One new word is enough; order and repetition do not count. With the title "Dolor de pecho",
    // the body "Pecho: dolor" adds nothing, while "Dolor intenso" adds "intenso".
    for (const QString &palabra : delCuerpo) {
        if (!delTitulo.contains(palabra))
            return true;
    }
    return false;
}

} // namespace

PasoVisible partirRazonamiento(const QString &texto)
{
    // Only the first marker splits; any later "#@" stays in the body.
    const qsizetype marker = texto.indexOf(QStringLiteral("#@"));
    if (marker < 0)
        return {texto.trimmed(), std::nullopt};
    const QString titulo = texto.left(marker).trimmed();
    const QString cuerpo = texto.mid(marker + 2).trimmed();
    if (cuerpo.isEmpty())
        return {titulo, std::nullopt};
    // The body moves up to the title so that its text is still shown.
    if (titulo.isEmpty())
        return {cuerpo, std::nullopt};
    if (!cuerpoAgregaInformacion(titulo, cuerpo))
        return {titulo, std::nullopt};
    return {titulo, cuerpo};
}

// Gives one line without a body, otherwise title and body joined by a newline.
QString textoRazonamientoVisible(const QString &texto)
{
    const PasoVisible paso = partirRazonamiento(texto);
    return paso.cuerpo ? paso.titulo + u'\n' + *paso.cuerpo : paso.titulo;
}

} // namespace ui
