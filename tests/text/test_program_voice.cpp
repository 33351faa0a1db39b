// The program speaks Rioplatense Spanish with "vos" (podés, tenés, probá,
// intentá, escribinos) wherever it speaks for itself. A text in the "tú"
// form (puedes, tienes, intenta, escríbenos) stays only where the product's
// wording writes it so; those are listed below with their reason. Every
// string the program and the stand-in's answers hold is read where it is
// written, so a new text in the "tú" form fails here with its place.
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QHash>
#include <QRegularExpression>
#include <QTest>

#include <algorithm>

namespace {

// Scans the program's C++ sources as plain text and fails when a string literal addresses the user
// with "tú", unless that exact text is in kAllowed. initTestCase walks the folders in kFolders
// once, literalsUnder hands each file to literalsOf, and the resulting literals with their file
// and line stay in _all for the later tests. speaksWithTu makes the decision by two patterns and
// has its own table of examples. The list is checked both ways: a matching literal must be in it,
// and an entry must still match a literal in the sources.
const QString kSourceRoot = QStringLiteral(HALVORA_SOURCE_ROOT);

// Forms of "tú" that never read as anything else.
const QRegularExpression kTuWord(
    QStringLiteral("(?<!\\p{L})(puedes|tienes|quieres|sabes|necesitas|eres|atiendes|ofreces|recibes|pagas|refinas|"
                   "compartes|cambias|sales|grabas|quedas|bloqueas|escribes|vienes|dices|debes|prefieres|usas|"
                   "adjuntas|eliges|tú|ti|contigo|inténtalo|pruébalo|asegúrate|escríbenos|cuéntanos|revísalo|"
                   "pregúntale|envíale|cámbialos|cancélala|créalo|conéctate|pásame|duplícalos|duplícalas|fíjate|"
                   "avísanos|llámanos|contáctanos|olvídate|acuérdate|quédate|ponlo|ponle|hazlo|dilo|dime|dinos|tenlo)(?!\\p{L})"),
    QRegularExpression::CaseInsensitiveOption | QRegularExpression::UseUnicodePropertiesOption);

// Commands in the "tú" form, where a command stands: at the start of a text
// or a sentence, after a colon or a dot in the middle of a line, or after
// "o" ("o escribe la fecha"). Elsewhere the same words tell what someone
// else does ("el paciente lo completa").
const QRegularExpression kTuCommand(
    QStringLiteral("(?:^|[.!?¿¡:;«(·]\\s*|(?<!\\p{L})o\\s+)(elige|escribe|revisa|intenta|prueba|ingresa|toca|marca|"
                   "completa|comparte|haz|saca|busca|usa|verifica|solicita|presiona|descarta|agrega|crea|cierra|abre|"
                   "vuelve|espera|selecciona|pide|guarda|mira|introduce|pulsa|descarga|reintenta|elimina|pega|conecta|"
                   "recuerda|avisa|contacta|llama|actualiza|recarga|reinicia|inicia|envía)(?!\\p{L})"),
    QRegularExpression::CaseInsensitiveOption | QRegularExpression::UseUnicodePropertiesOption);

// True when either pattern is found. The first takes its words wherever they stand, the second
// only in the place of a command. The letter checks around each word make it a whole word, so
// "guardado" is not taken for "guarda". Accents count as different letters: "Intenta de nuevo"
// matches and "Intentá de nuevo" does not, which is what separates the two forms for many of these
// verbs.
bool speaksWithTu(const QString &text)
{
    // In "No se pudo guardar. Intenta de nuevo." the second pattern takes the full stop, the blank
    // and then "Intenta". In "«Cancelar» lo descarta." it finds nothing: "descarta" follows a
    // blank, and the "o" before it belongs to "lo", which the check for a preceding letter
    // refuses.
    return kTuWord.match(text).hasMatch() || kTuCommand.match(text).hasMatch();
}

// This and the next constant must stay above kAllowed, which copies them while the file-scope
// objects are initialised in the order they are written. An entry left with an empty reason fails
// in everyTextLetThroughIsStillWritten.
const QString kWrittenSo = QStringLiteral("written so");
// Given to the single entry «Lo que ya sabes del paciente», which replaces the usual opening plus
// name when no name is known. The reason keeps that difference visible in the table of rows.
const QString kWrittenSoWithoutName =
    QStringLiteral("written so: «Lo que ya sabes de » and the name, «del paciente» while there is none");

// One exception. The text is compared whole, case and outer blanks included, so " · elige la hora"
// needs its leading blank and "Tienes " its trailing one. Where the program builds a sentence
// around a name, the entry holds just the fragment that stands in the source as one literal. A
// longer text that merely contains an entry is not let through by it.
struct AllowedText {
    QString text;
    QString reason;
};

// The texts in the "tú" form that the product's wording writes so.
const QList<AllowedText> kAllowed = {
    {QStringLiteral(" Puedes completar la nota general desde su ficha."), kWrittenSo},
    {QStringLiteral(" los cargaste tú. Hasta que entren con su link personal no pueden reservar ni escribirte por el chat."), kWrittenSo},
    {QStringLiteral(" · elige la hora"), kWrittenSo},
    {QStringLiteral(" · toca para ver"), kWrittenSo},
    {QStringLiteral(". Guardar agrega una serie nueva; para dar de baja la actual, cancélala desde la Agenda."), kWrittenSo},
    {QStringLiteral(". Lo pasamos a texto por ti."), kWrittenSo},
    {QStringLiteral(". Puedes cambiarlos en cualquier sesión."), kWrittenSo},
    {QStringLiteral(". Si adjuntas fotos o PDF de notas en papel, las pasamos a texto. Solo tú puedes ver esta nota."), kWrittenSo},
    {QStringLiteral("Busca a alguien que ya atiendes, o carga sus datos si todavía no está en tu lista."), kWrittenSo},
    {QStringLiteral("Busca un paciente. Si no aparece, podrás crearlo."), kWrittenSo},
    {QStringLiteral("Cambiaste las instrucciones: pide una nueva vista previa para ver cómo quedan."), kWrittenSo},
    {QStringLiteral("Comparte tu link con otros profesionales"), kWrittenSo},
    {QStringLiteral("Comparte tu link con otros profesionales. Cada colega que se suma queda registrado como tu invitado."), kWrittenSo},
    {QStringLiteral("Completa nombre, teléfono, caja profesional y documento."), kWrittenSo},
    {QStringLiteral("Con tu plantilla y tu marco terapéutico. Tú la revisas y la apruebas."), kWrittenSo},
    {QStringLiteral("Cuéntanos sobre ti"), kWrittenSo},
    {QStringLiteral("Definen cómo Halvora organiza cada nota. Puedes elegir una distinta para cada paciente."), kWrittenSo},
    {QStringLiteral("Descarga la app y entra con la misma cuenta."), kWrittenSo},
    {QStringLiteral("Elige al terapeuta"), kWrittenSo},
    {QStringLiteral("Elige el día"), kWrittenSo},
    {QStringLiteral("Elige el horario"), kWrittenSo},
    {QStringLiteral("Elige en qué franja y qué días no quieres que te molesten."), kWrittenSo},
    {QStringLiteral("Elige notas que ya escaneaste o fotografiaste y las pasamos a texto."), kWrittenSo},
    {QStringLiteral("Elige qué avisos recibir y cuándo"), kWrittenSo},
    {QStringLiteral("Elige qué avisos recibir y cuándo, en tu teléfono."), kWrittenSo},
    {QStringLiteral("Elige qué horarios ofreces cada día. Tus pacientes solo pueden pedir turno en los marcados."), kWrittenSo},
    {QStringLiteral("Elige tu horario"), kWrittenSo},
    {QStringLiteral("Elige un horario"), kWrittenSo},
    {QStringLiteral("Elige un horario de la agenda de "), kWrittenSo},
    {QStringLiteral("Elige un horario del calendario."), kWrittenSo},
    {QStringLiteral("Elige un horario en tu agenda"), kWrittenSo},
    {QStringLiteral("Elige una hora."), kWrittenSo},
    {QStringLiteral("Eliges en qué franja y qué días recibes avisos."), kWrittenSo},
    {QStringLiteral("Eliges un horario"), kWrittenSo},
    {QStringLiteral("Envíale su link: entra con Google o Apple, sin formularios, y ya puede reservar."), kWrittenSo},
    {QStringLiteral("Envíale tu link de admisión"), kWrittenSo},
    {QStringLiteral("Es el punto de partida de su historial. Puedes volver a completarla cuando quieras."), kWrittenSo},
    {QStringLiteral("Escribe aquí lo que sepas de "), kWrittenSo},
    {QStringLiteral("Escribe aquí lo que sepas."), kWrittenSo},
    {QStringLiteral("Escribe el nombre y el apellido para continuar."), kWrittenSo},
    {QStringLiteral("Escribe el nombre y el apellido."), kWrittenSo},
    {QStringLiteral("Escribe la pregunta"), kWrittenSo},
    {QStringLiteral("Escribe lo que quieras tener presente: motivo de consulta, acuerdos, temas pendientes."), kWrittenSo},
    {QStringLiteral("Escribe lo que ya sabes de "), kWrittenSo},
    {QStringLiteral("Escribe todo lo que quieras: es el punto de partida de su historial. Puedes volver a completarlo cuando quieras."), kWrittenSo},
    {QStringLiteral("Escribe un mensaje"), kWrittenSo},
    {QStringLiteral("Estándar · duplícalas para personalizarlas"), kWrittenSo},
    {QStringLiteral("Estándar · duplícalos para personalizarlos"), kWrittenSo},
    {QStringLiteral("Franja en la que recibes avisos"), kWrittenSo},
    {QStringLiteral("Halvora genera un resumen del caso omitiendo toda la información personal sensible. Lo refinas, lo compartes con los colegas que quieras y conversan en la plataforma."), kWrittenSo},
    {QStringLiteral("Halvora puede equivocarse. Verifica en la sesión citada."), kWrittenSo},
    {QStringLiteral("Halvora te ayuda a generar automáticamente un resumen del caso, omitiendo toda la información personal sensible del paciente, que puedes refinar y posteriormente compartir con los colegas que quieras, e interactuar a través de la plataforma."), kWrittenSo},
    {QStringLiteral("Ingresa tu email y contraseña."), kWrittenSo},
    {QStringLiteral("Inicia sesión"), kWrittenSo},
    {QStringLiteral("La nota se sigue generando y te avisamos cuando esté lista. Si te quedas, la ves escribirse en vivo."), kWrittenSo},
    {QStringLiteral("La sesión se transcribe mientras atiendes y el audio se borra al terminar."), kWrittenSo},
    {QStringLiteral("La versión actual, con tus ediciones, queda guardada. Puedes volver a ella desde el historial de la nota."), kWrittenSo},
    {QStringLiteral("Lo que responde un paciente nuevo antes de pedir turno. Tu link usa el marcado; al compartirlo puedes elegir otro."), kWrittenSo},
    {QStringLiteral("Lo que ya sabes de "), kWrittenSo},
    {QStringLiteral("Lo que ya sabes del paciente"), kWrittenSoWithoutName},
    {QStringLiteral("Los packs se compran desde la web. Cuanto más grande el pack, menos pagas por crédito."), kWrittenSo},
    {QStringLiteral("Marca los horarios que quieres ofrecer"), kWrittenSo},
    {QStringLiteral("Mientras grabas no suena nada; lo ves al terminar"), kWrittenSo},
    {QStringLiteral("NO TIENES CONSULTAS AGENDADAS"), kWrittenSo},
    {QStringLiteral("No salió la nota esta vez. Puedes intentarlo de nuevo."), kWrittenSo},
    {QStringLiteral("No se pudo crear el paciente. Intenta de nuevo."), kWrittenSo},
    {QStringLiteral("No se pudo guardar la nota. Intenta de nuevo."), kWrittenSo},
    {QStringLiteral("No se pudo transcribir el dictado. Intenta de nuevo."), kWrittenSo},
    {QStringLiteral("No tienes consultas agendadas"), kWrittenSo},
    {QStringLiteral("O escribe aquí lo que sepas, por ejemplo:"), kWrittenSo},
    {QStringLiteral("Para sumar a alguien que ya atiendes. Puedes editar todo después desde su ficha."), kWrittenSo},
    {QStringLiteral("Ponle un título al formulario."), kWrittenSo},
    {QStringLiteral("Pregúntale a Halvora"), kWrittenSo},
    {QStringLiteral("Pregúntale a Halvora por cualquier sesión y te cita de dónde lo saca."), kWrittenSo},
    {QStringLiteral("Pregúntale algo sobre "), kWrittenSo},
    {QStringLiteral("Prueba tus instrucciones con un fragmento de una sesión ficticia antes de guardar."), kWrittenSo},
    {QStringLiteral("Puedes minimizar Halvora: la grabación sigue en la "), kWrittenSo},
    {QStringLiteral("Puedes salir de esta pantalla"), kWrittenSo},
    {QStringLiteral("Puedes seguir trabajando"), kWrittenSo},
    {QStringLiteral("RECIBES AVISOS"), kWrittenSo},
    {QStringLiteral("Recibes"), kWrittenSo},
    {QStringLiteral("Recibes avisos de "), kWrittenSo},
    {QStringLiteral("Recibes avisos solo mientras atiendes. Fuera de ese horario, silencio."), kWrittenSo},
    {QStringLiteral("Recibes avisos solo mientras atiendes. Se actualiza solo cuando cambias tu agenda o bloqueas un día."), kWrittenSo},
    {QStringLiteral("Revisa el email."), kWrittenSo},
    {QStringLiteral("Revisa la sección Salud y seguridad antes de responder"), kWrittenSo},
    {QStringLiteral("Revisa la sesión con más detalle. Tarda un poco más."), kWrittenSo},
    {QStringLiteral("Saca una foto a tus hojas escritas a mano y las pasamos a texto que puedes editar."), kWrittenSo},
    {QStringLiteral("Saca una foto de tus notas en papel o cuenta en voz alta lo que sabes de "), kWrittenSo},
    {QStringLiteral("Se abre en tu navegador, ya con tu sesión iniciada. Pagas una sola vez con dLocal Go: no es una suscripción."), kWrittenSo},
    {QStringLiteral("Se actualiza solo cuando cambias tu agenda o bloqueas un día."), kWrittenSo},
    {QStringLiteral("Se aplica a las próximas semanas. Puedes cambiar un día puntual cuando quieras."), kWrittenSo},
    {QStringLiteral("Se guarda solo: puedes dejarlo y seguir después"), kWrittenSo},
    {QStringLiteral("Se solicita completar el siguiente formulario de admision en la plataforma Halvora, para poder agendar una consulta. Ingresa al siguiente link para continuar: "), kWrittenSo},
    {QStringLiteral("Si tienes una sesión fuera de tu horario habitual"), kWrittenSo},
    {QStringLiteral("Si tiene un arancel diferencial, ponlo acá"), kWrittenSo},
    {QStringLiteral("Solicita transferencias, discute casos o simplemente comparte opiniones y experiencias."), kWrittenSo},
    {QStringLiteral("Solo la ves tú"), kWrittenSo},
    {QStringLiteral("Solo tú puedes ver esta nota y su transcripción."), kWrittenSo},
    {QStringLiteral("Solo tú puedes ver esta nota y su transcripción. Haz clic en cualquier sección para editarla."), kWrittenSo},
    {QStringLiteral("Solo tú puedes ver esta nota."), kWrittenSo},
    {QStringLiteral("Su historia contigo"), kWrittenSo},
    {QStringLiteral("Sí, jueves a las 16. Pásame la transferencia y lo coordinamos."), kWrittenSo},
    {QStringLiteral("Tienes "), kWrittenSo},
    {QStringLiteral("Tienes cambios sin guardar en esta plantilla. Si cambias de plantilla, se pierden."), kWrittenSo},
    {QStringLiteral("Tienes cambios sin guardar en esta plantilla. Si sales, se pierden."), kWrittenSo},
    {QStringLiteral("Tienes cambios sin guardar en este formulario. Si cambias de formulario, se pierden."), kWrittenSo},
    {QStringLiteral("Tienes cambios sin guardar en este formulario. Si sales, se pierden."), kWrittenSo},
    {QStringLiteral("Tienes cambios sin guardar en este marco. Si cambias de marco, se pierden."), kWrittenSo},
    {QStringLiteral("Tienes cambios sin guardar en este marco. Si sales, se pierden."), kWrittenSo},
    {QStringLiteral("Tienes un formulario para completar"), kWrittenSo},
    {QStringLiteral("Toca el círculo para usarlo en tu link"), kWrittenSo},
    {QStringLiteral("Todavía no tienes formularios."), kWrittenSo},
    {QStringLiteral("Todo en una pantalla: completa lo que sepas y crea la ficha."), kWrittenSo},
    {QStringLiteral("Un espacio para no trabajar en soledad: conéctate con colegas, supervisa casos y conversa, siempre cuidando la confidencialidad de tus pacientes."), kWrittenSo},
    {QStringLiteral("Usa la misma cuenta que en tu teléfono: tus pacientes y notas te esperan acá."), kWrittenSo},
    {QStringLiteral("Vienen con tus valores habituales. Cámbialos solo si con "), kWrittenSo},
    {QStringLiteral("o presiona"), kWrittenSo},
    {QStringLiteral("». Créalo abajo para seguir con el turno."), kWrittenSo},
    {QStringLiteral("¿Cuándo quieres recibirlos?"), kWrittenSo},
    {QStringLiteral("¿Desde cuándo lo atiendes?"), kWrittenSo},
    {QStringLiteral("¿Es un paciente nuevo? Envíale tu "), kWrittenSo},
    {QStringLiteral("¿Es una emergencia? Llama al 911 o a tu línea de crisis local."), kWrittenSo},
    {QStringLiteral("¿Tienes lugar los jueves? Tengo una paciente que se muda a tu zona."), kWrittenSo},
    {QStringLiteral("¿Todavía no usas Halvora?"), kWrittenSo},
};

// The text is what stands between the quotes in the source, with escape sequences left as they are
// spelled. The place reads like "src/a.cpp:12": its first part lets a test choose the literals of
// one folder, and the whole of it goes into the failure message.
struct Literal {
    QString text;
    QString where;
};

// Tells whether a character can belong to an identifier. literalsOf uses it to see whether an R
// before a quote begins a raw string or is merely the last letter of a longer name.
bool isWordChar(QChar c)
{
    return c.isLetterOrNumber() || c == QLatin1Char('_');
}

// The string literals of one C++ file, each with the line it starts on; literals
// that follow each other with only blanks between them are joined, as the
// compiler joins them.
QList<Literal> literalsOf(const QString &source, const QString &file)
{
    // A single pass from left to right. At each position the branches decide whether a comment, a
    // raw string, an ordinary string or a character literal begins there, and then jump past its
    // whole length. That jump is what keeps the kinds apart: a quote inside a comment opens no
    // string, and two slashes inside a string open no comment.
    QList<Literal> found;
    // Position just past the last literal found, or -1 before the first. The add step looks at
    // what lies between here and the next literal to decide whether the two are joined.
    qsizetype lastEnd = -1;
    // Position up to which line breaks have been counted; the line number below belongs to this
    // position. Both move forward together, so no stretch of the source is counted twice.
    qsizetype counted = 0;
    int line = 1;
    const qsizetype n = source.size();
    // Records one literal. The start is its first character, the R for a raw string, and the end
    // lies just past its closing quote. Calls must come with rising starts, as the pass below
    // makes them, because the line count only moves forward.
    auto add = [&](qsizetype start, qsizetype end, const QString &text) {
        // Counts the breaks between the previous start and this one. With the first literal after
        // two breaks the line becomes 3; if the next starts four breaks further on, it becomes 7.
        // Counting from the previous start and not from its end also takes in breaks inside a raw
        // string that spans several lines.
        line += int(QStringView(source).mid(counted, start - counted).count(QLatin1Char('\n')));
        counted = start;
        // Joining matters for both patterns and for the list: a sentence split over two source
        // lines is judged and looked up as one text. The joined literal keeps the line of its
        // first piece. A comma, a parenthesis or any other non-blank character in between starts a
        // new entry.
        if (!found.isEmpty() && lastEnd >= 0 && source.mid(lastEnd, start - lastEnd).trimmed().isEmpty())
            found.last().text += text;
        else
            found.append({text, file + QLatin1Char(':') + QString::number(line)});
        // Set after a join as well, so a third piece is measured against the second and a chain of
        // any length ends up in one text.
        lastEnd = end;
    };
    qsizetype i = 0;
    while (i < n) {
        const QChar c = source.at(i);
        // Comments are tested before quotes, so an apostrophe or a quoted word in a comment is
        // passed over. A line comment without a final line break runs to the end of the source, as
        // does a block comment without its end.
        if (source.mid(i, 2) == QLatin1String("//")) {
            const qsizetype eol = source.indexOf(QLatin1Char('\n'), i);
            i = eol < 0 ? n : eol;
        } else if (source.mid(i, 2) == QLatin1String("/*")) {
            const qsizetype close = source.indexOf(QLatin1String("*/"), i + 2);
            i = close < 0 ? n : close + 2;
        } else if (c == QLatin1Char('R') && i + 1 < n && source.at(i + 1) == QLatin1Char('"')
                   && (i == 0 || !isWordChar(source.at(i - 1)))) {
            // The delimiter is whatever stands between the quote and the parenthesis, and the
            // string ends only at a parenthesis, that same delimiter and a quote. For R"(hi)" at
            // position 0, the parenthesis is at 2, the delimiter is empty, the closing mark is
            // found at 5, the text is the two characters from 3, and the pass goes on at 7. A
            // quote or backslash inside has no special meaning here.
            const qsizetype open = source.indexOf(QLatin1Char('('), i + 2);
            const QString closing = QLatin1Char(')') + source.mid(i + 2, open - i - 2) + QLatin1Char('"');
            const qsizetype close = source.indexOf(closing, open);
            add(i, close + closing.size(), source.mid(open + 1, close - open - 1));
            i = close + closing.size();
        } else if (c == QLatin1Char('"')) {
            // A backslash moves two characters on, so an escaped quote does not end the string.
            // For "a\"b" at position 0 the steps go 1, 2, 4 and 5, where the real closing quote
            // stands; the text is the four characters in between, backslash included.
            qsizetype j = i + 1;
            while (j < n && source.at(j) != QLatin1Char('"'))
                j += source.at(j) == QLatin1Char('\\') ? 2 : 1;
            add(i, j + 1, source.mid(i + 1, j - i - 1));
            i = j + 1;
        } else if (c == QLatin1Char('\'')) {
            // A digit separator (60'000) is no character literal.
            if (i > 0 && source.at(i - 1).isDigit() && i + 1 < n && source.at(i + 1).isLetterOrNumber()) {
                // Steps past the separator alone. Treating it as an opening quote would swallow
                // the source up to the next apostrophe, with the strings on the way.
                ++i;
                continue;
            }
            // Character literals are not collected, but they have to be jumped: the quote in '"'
            // would otherwise open a string and turn the rest of the file inside out. The
            // backslash rule is the same as for strings, which carries the step over '\''.
            qsizetype j = i + 1;
            while (j < n && source.at(j) != QLatin1Char('\''))
                j += source.at(j) == QLatin1Char('\\') ? 2 : 1;
            i = j + 1;
        } else {
            ++i;
        }
    }
    return found;
}

// The program's own texts: the library and the program, and the stand-in's
// answers the program shows (not the people's words it seeds, in dev_ files).
QList<Literal> literalsUnder(const QString &folder)
{
    // Gathers the literals of the .cpp and .h files under one folder of the source root,
    // subfolders included.
    QList<Literal> found;
    QDirIterator it(kSourceRoot + QLatin1Char('/') + folder, {QStringLiteral("*.cpp"), QStringLiteral("*.h")},
                    QDir::Files, QDirIterator::Subdirectories);
    QStringList files;
    while (it.hasNext())
        files.append(it.next());
    // A directory iterator promises no order, so the paths are sorted to have failures listed the
    // same way on each run and machine.
    files.sort();
    for (const QString &path : files) {
        // The path relative to the root becomes the start of each literal's place. Both the
        // exclusion below and the choice by folder in theProgramSpeaksWithVos depend on this form.
        const QString relative = QDir(kSourceRoot).relativeFilePath(path);
        if (relative.startsWith(QLatin1String("devserver/dev_")))
            continue;
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            continue;
        // The files are decoded as UTF-8 because the patterns depend on accented letters; "tú"
        // read in another encoding would not match.
        found += literalsOf(QString::fromUtf8(file.readAll()), relative);
    }
    return found;
}

// Used twice, for reading the sources and for the rows of theProgramSpeaksWithVos, so a folder
// added here is both read and tested. The tests folder must stay out: kAllowed itself would then
// be among the literals, and each entry would find itself there and count as still written.
const QStringList kFolders = {QStringLiteral("src"), QStringLiteral("host"), QStringLiteral("devserver")};

} // namespace

// Qt Test runs initTestCase before the other slots, and runs a slot once for each row its _data
// partner adds. The tests share _all, which is filled once at the start and only read afterwards.
class TestProgramVoice : public QObject
{
    Q_OBJECT

    QList<Literal> _all;

private slots:
    // A failure here stops the whole run. That is needed because theProgramSpeaksWithVos passes
    // when it finds no offending text, so it would also pass with nothing read at all. The check
    // on the src folder names the root in its message, and the minimum number of literals guards
    // against a scan that finds next to nothing.
    void initTestCase()
    {
        QVERIFY2(QDir(kSourceRoot + QStringLiteral("/src")).exists(), qPrintable(kSourceRoot));
        for (const QString &folder : kFolders)
            _all += literalsUnder(folder);
        // The reading finds the texts it is meant to find.
        QVERIFY(_all.size() > 1000);
    }

    void theTuFormIsTold_data()
    {
        // Most rows come in pairs that differ just in the verb form, so a pattern that grows too
        // wide or too narrow breaks one of the two. The others hold the limits: "prueba" as a
        // noun, "descarta" with another subject, "tu" without its accent, and capitals. A word
        // added to a pattern is best given its rows here.
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("tu");
        QTest::newRow("puedes") << QStringLiteral("Puedes seguir en segundo plano.") << true;
        QTest::newRow("podés") << QStringLiteral("Podés seguir en segundo plano.") << false;
        QTest::newRow("tienes, inside") << QStringLiteral("Si tienes una sesión, se avisa.") << true;
        QTest::newRow("tenés, inside") << QStringLiteral("Si tenés una sesión, se avisa.") << false;
        QTest::newRow("intenta, after a sentence") << QStringLiteral("No se pudo guardar. Intenta de nuevo.") << true;
        QTest::newRow("intentá, after a sentence") << QStringLiteral("No se pudo guardar. Intentá de nuevo.") << false;
        QTest::newRow("inténtalo") << QStringLiteral("Inténtalo más tarde.") << true;
        QTest::newRow("intentalo") << QStringLiteral("Intentalo más tarde.") << false;
        QTest::newRow("escríbenos") << QStringLiteral("Si sigue, escríbenos.") << true;
        QTest::newRow("escribinos") << QStringLiteral("Si sigue, escribinos.") << false;
        QTest::newRow("asegúrate") << QStringLiteral("Asegúrate de tener conexión.") << true;
        QTest::newRow("asegurate") << QStringLiteral("Asegurate de tener conexión.") << false;
        QTest::newRow("prueba, a command") << QStringLiteral("Prueba con otra foto.") << true;
        QTest::newRow("probá") << QStringLiteral("Probá con otra foto.") << false;
        QTest::newRow("prueba, a thing") << QStringLiteral("Sesión de prueba") << false;
        QTest::newRow("descarta, after a colon") << QStringLiteral("No se puede abrir: descarta la grabación.") << true;
        QTest::newRow("descartá, after a colon") << QStringLiteral("No se puede abrir: descartá la grabación.") << false;
        QTest::newRow("descarta, someone else does it") << QStringLiteral("«Cancelar» lo descarta.") << false;
        QTest::newRow("escribe, after o") << QStringLiteral("O escribe la fecha") << true;
        QTest::newRow("escribí, after o") << QStringLiteral("O escribí la fecha") << false;
        QTest::newRow("revisa") << QStringLiteral("Revisa el precio.") << true;
        QTest::newRow("revisá") << QStringLiteral("Revisá el precio.") << false;
        QTest::newRow("sigue, someone else") << QStringLiteral("Sigue guardado en esta compu.") << false;
        QTest::newRow("tú") << QStringLiteral("Solo tú la ves") << true;
        QTest::newRow("vos") << QStringLiteral("Solo vos la ves") << false;
        QTest::newRow("tu, a possessive") << QStringLiteral("Tu cuenta") << false;
        QTest::newRow("capitals") << QStringLiteral("NO TIENES TURNOS") << true;
        QTest::newRow("ponlo") << QStringLiteral("Si cobra distinto, ponlo acá") << true;
        QTest::newRow("ponelo") << QStringLiteral("Si cobra distinto, ponelo acá") << false;
    }
    void theTuFormIsTold()
    {
        QFETCH(QString, text);
        QFETCH(bool, tu);
        QCOMPARE(speaksWithTu(text), tu);
    }

    void theProgramSpeaksWithVos_data()
    {
        // One row for each folder, so a failure tells which part of the program holds the text and
        // the other folders are still judged.
        QTest::addColumn<QString>("folder");
        for (const QString &folder : kFolders)
            QTest::newRow(qPrintable(folder)) << folder;
    }
    void theProgramSpeaksWithVos()
    {
        QFETCH(QString, folder);
        // Keyed by the text, so the check below is an exact lookup and not a search for a
        // fragment.
        QHash<QString, QString> allowed;
        for (const AllowedText &entry : kAllowed)
            allowed.insert(entry.text, entry.reason);
        // The offending texts are collected first and reported together, so one run shows every
        // place in the folder that has to change.
        QStringList tu;
        // The const view keeps the loop from detaching the list, which Qt containers may do when
        // iterated as non-const. The slash added to the folder name ties the match to the complete
        // first part of the path.
        for (const Literal &literal : std::as_const(_all))
            if (literal.where.startsWith(folder + QLatin1Char('/')) && speaksWithTu(literal.text)
                && !allowed.contains(literal.text))
                tu.append(literal.where + QStringLiteral(": ") + literal.text);
        QVERIFY2(tu.isEmpty(), qPrintable(QStringLiteral("in the \"tú\" form:\n") + tu.join(QLatin1Char('\n'))));
    }

    // Each text let through is still written somewhere, in the "tú" form:
    // one that changed leaves the list.
    void everyTextLetThroughIsStillWritten_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("reason");
        // Numbers the rows from 1, since the names hold just the first 50 characters of a text.
        // The two entries beginning "Tienes cambios sin guardar en este formulario. Si " are
        // identical up to there, and the number tells them apart.
        int row = 0;
        for (const AllowedText &entry : kAllowed)
            QTest::addRow("%d %s", ++row, qPrintable(entry.text.left(50))) << entry.text << entry.reason;
    }
    void everyTextLetThroughIsStillWritten()
    {
        // Keeps the list from going stale. An entry needs a reason, must still be in the "tú" form
        // by the same test that judges the program, and must equal a literal in one of the
        // folders. Rewording a text in the program therefore means changing or removing its entry
        // as well.
        QFETCH(QString, text);
        QFETCH(QString, reason);
        QVERIFY(!reason.isEmpty());
        QVERIFY2(speaksWithTu(text), qPrintable(text));
        // Compares with the joined literals, so an entry for a text split over several source
        // lines has to hold the complete text, however it is split there.
        const bool written = std::any_of(_all.cbegin(), _all.cend(), [&](const Literal &l) { return l.text == text; });
        QVERIFY2(written, qPrintable(text));
    }
};

// Supplies main and runs the slots. The generated include after it is needed because a class with
// Q_OBJECT is defined in this .cpp and not in a header.
QTEST_MAIN(TestProgramVoice)
#include "test_program_voice.moc"
