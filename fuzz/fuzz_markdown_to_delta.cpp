// Fuzzes loading stored markdown into the editor document, saving it back,
// plain previews and the marking of references in the loaded document.

#include "fuzz_input.h"

#include "text/cita_marking.h"
#include "text/note_markdown.h"
#include "text/reference_grammar.h"

#include <vector>

using namespace fuzzing;

namespace {

void checkMarks(const ui::NoteDelta &delta)
{
    const QString plain = delta.plainText();
    std::vector<QString> expected(std::size_t(plain.size()));
    for (const ui::CitaEnTexto &cita : ui::citasEn(plain)) {
        for (int p = cita.inicio; p < cita.fin; ++p)
            expected[std::size_t(p)] = cita.valor;
    }
    std::vector<QString> actual(std::size_t(plain.size()));
    for (const ui::CitaRun &run : ui::citaRunsOf(delta)) {
        for (int p = run.inicio; p < run.inicio + run.largo; ++p)
            actual[std::size_t(p)] = run.valor;
    }
    // Embeds and line ends carry no attribute: only text positions count.
    for (std::size_t p = 0; p < expected.size(); ++p) {
        if (plain[qsizetype(p)] == u'\n' || plain[qsizetype(p)] == QChar(0xFFFC))
            continue;
        check(expected[p] == actual[p], "reference marks after marcarCitas");
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const Input input = inputFrom(data, size);
    const QString &markdown = input.text;

    ui::NoteDelta delta = ui::markdownToDelta(markdown);
    check(!delta.lines().isEmpty(), "a document has at least one line");
    check(delta.length() == delta.plainText().size(), "length counts every position");

    const QString saved = ui::deltaToMarkdown(delta);
    check(saved == saved.trimmed(), "saved markdown is trimmed");
    check(!saved.contains(QStringLiteral("\n\n\n")), "no more than one blank line");
    if (!ui::_formato(saved))
        check(!saved.contains(QStringLiteral("\n\n")), "unformatted text has no blank lines");

    // Saving what was saved must load without trouble too.
    (void)ui::deltaToMarkdown(ui::markdownToDelta(saved));

    (void)ui::markdownPlano(markdown);
    (void)ui::imagenIdDe(markdown);

    ui::marcarCitas(delta);
    checkMarks(delta);
    return 0;
}
