// Fuzzes the citation grammar: splitting texts into plain text, quotes and
// references, the editor's reference search and the quote-picker trigger.

#include "fuzz_input.h"

#include "text/reference_grammar.h"

#include <cstring>
#include <optional>

using namespace fuzzing;

// A failed check aborts the process, which libFuzzer reports as a crash with this input; returning
// 0 means that every property held.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const Input input = inputFrom(data, size);
    const QString &text = input.text;
    // Bit 0 of the selector has already chosen the text decoding, so bit 1 switches the limit on
    // and the upper six bits give its value, 0 to 63. Selector 22, for example, means UTF-8 text
    // with a limit of 5.
    const std::optional<qint64> maxOrden =
        (input.selector & 2) ? std::optional<qint64>(input.selector >> 2) : std::nullopt;

    const QList<ui::NoteSpan> spans = ui::parseNoteText(text, maxOrden);
    check(text.isEmpty() == spans.isEmpty(), "empty text gives no spans and only then");
    bool previousPlain = false;
    for (const ui::NoteSpan &span : spans) {
        if (const auto *plain = std::get_if<ui::NotePlain>(&span)) {
            // Neighbouring plain text must come back as one span, so only a quote or a reference
            // may stand between two plain ones.
            check(!previousPlain, "two plain spans in a row");
            check(!plain->texto.isEmpty(), "empty plain span");
            check(text.contains(plain->texto), "plain text not taken from the text");
            previousPlain = true;
            continue;
        }
        previousPlain = false;
        if (const auto *quote = std::get_if<ui::NoteQuote>(&span)) {
            check(quote->texto.size() >= 3 && quote->texto.size() <= 202, "quote length");
            check(!quote->texto.contains(u'\n'), "quote across lines");
            check(text.contains(quote->texto), "quote not taken from the text");
            for (qint64 orden : quote->ordenes)
                check(orden >= 0, "negative order");
        } else {
            const auto &ref = std::get<ui::NoteRef>(span);
            check(!ref.ordenes.isEmpty(), "reference without orders");
            check(ref.etiqueta.startsWith(QStringLiteral("[ ver ")) && ref.etiqueta.endsWith(QStringLiteral(" ]")),
                  "label form");
        }
    }

    int previousEnd = 0;
    for (const ui::CitaEnTexto &cita : ui::citasEn(text)) {
        // Comparing with the previous end lets citations touch but not overlap or go backwards.
        // The bounds come first because the next check indexes the text with them.
        check(cita.inicio >= previousEnd && cita.fin > cita.inicio && cita.fin <= text.size(), "cita bounds");
        check(text[cita.inicio] == u'(' && text[cita.fin - 1] == u')', "cita delimiters");
        check(!cita.ordenes.isEmpty() && cita.valor.startsWith(QStringLiteral("cita:")), "cita value");
        check(ui::ordenesOf(text.mid(cita.inicio, cita.fin - cita.inicio)) == cita.ordenes, "cita orders");
        previousEnd = cita.fin;
    }

    (void)ui::ordenesOf(text);
    (void)ui::etiqueta(text);
    // The added 1 lets the prefix reach the whole text: with 4 code units, selector 9 cuts at 9 %
    // 5 = 4.
    const qsizetype cut = text.isEmpty() ? 0 : qsizetype(input.selector) % (text.size() + 1);
    (void)ui::disparadorCita(text.left(1), text.left(cut));

    if (!text.isEmpty() && text.size() < 4000) {
        QList<qint64> ordenes;
        for (QChar c : text)
            ordenes.append(c.unicode() % 97);
        // The orders are remainders from 0 to 96, so a text longer than 97 code units is sure to
        // contain duplicates.
        const auto positions = ui::excerptPosiciones(ordenes, ui::ordenesOf(text));
        for (std::size_t position : positions)
            check(position < std::size_t(ordenes.size()), "excerpt position");
    }
    return 0;
}
