/*
 * Turns a fixed table of Spanish texts into a lookup from a patient's full name to that patient's
 * two session topics, each with a title, a summary and a milestone. The table holds plain C
 * strings. The first call to the lookup converts them to Qt strings in a hash that lives until the
 * program ends, and later calls only read that hash. The recordings' seeding asks for a story by
 * the appointment's client name and alternates between its two topics, falling back to its own
 * generic texts when the answer is null.
 */
#include "dev_demo_stories.h"

#include <QHash>

namespace {

// One patient's row as it is written in the table: only pointers to string literals, so it owns
// nothing and needs no conversion until the hash is built. The three arrays run in parallel, with
// position 0 of each describing one session and position 1 another. Swapping two entries in a
// single array would put a summary under the wrong title.
struct Told {
    // The lookup key, which has to match the name stored with the appointment character by
    // character, accents included. A row with a misspelt name is never found, and its patient
    // silently gets the generic texts.
    const char *nombre;
    // Shown as the session's title, so it names the topic and leaves the session's number out.
    const char *titulos[2];
    // Goes to the session's card and is copied into its note, so both tell the same thing. The
    // seeding drops it for every seventh recording, so the title has to make sense without it.
    const char *resumenes[2];
    // One milestone per topic. The seeding leaves it out of every third recording, so the summary
    // shouldn't rely on it being shown.
    const char *hitos[2];
};

// The order of the rows doesn't matter, as they are only reached through the hash. Each row needs
// both texts in all three arrays: a third one doesn't compile, but a missing one compiles as a
// null pointer and ends up as an empty text on a session. Some patients share a first name, so the
// full name is what tells their rows apart.
const Told kStories[] = {
    {"Martín Pereira",
     {"Insomnio antes de las reuniones", "El cambio de puesto"},
     {"Las noches previas a las reuniones duerme poco; revisamos el registro de sueño.",
      "Habla del cambio de puesto y de la exigencia que se impone; registra menos evitación en la oficina."},
     {"Pidió ayuda a un compañero en vez de quedarse hasta tarde.", "Durmió seis horas seguidas tres noches de la semana."}},
    {"Ana Sosa",
     {"El duelo por su abuela", "Convivir con su hermana"},
     {"Recuerdos de su abuela en las fechas familiares; aparece más enojo que tristeza y lo pudimos nombrar.",
      "La convivencia con su hermana la sostiene; revisamos cómo pedir un espacio propio sin culpa."},
     {"Visitó la casa de su abuela por primera vez desde el velorio.", "Le pidió a su hermana una noche por semana para estar a solas."}},
    {"Federico Giménez",
     {"El duelo por su padre", "Ordenar las cosas de su padre"},
     {"Habla de los últimos meses de su padre; puede llorar en sesión por primera vez.",
      "Empezó a ordenar las cosas de su padre con su madre; menos culpa por seguir con su vida."},
     {"Fue al cementerio acompañado de su madre.", "Retomó el fútbol de los jueves con sus amigos."}},
    {"Carolina Benítez",
     {"Límites en el trabajo", "La ansiedad de los domingos"},
     {"Le cuesta negarse a las tareas extra; ensayamos cómo decirle que no a su jefa.",
      "Los domingos a la noche anticipa la semana; practicamos la respiración diafragmática."},
     {"Dijo que no a una tarea extra sin sentir culpa.", "Salió de la oficina a su hora toda la semana."}},
    {"Santiago Olivera",
     {"Primeros pasos en la facultad", "La distancia con su familia"},
     {"Recién llegado a Montevideo para estudiar, extraña su pueblo y le cuesta hacer amigos.",
      "Las llamadas con su familia lo dejan inquieto; pensamos cómo contarles lo que le pasa."},
     {"Se anotó en el grupo de estudio de Anatomía.", "Llamó a su madre para contarle cómo está, sin esperar a que ella llame."}},
    {"Florencia Acosta",
     {"Ataques de pánico en el ómnibus", "Volver a viajar al trabajo"},
     {"Describe dos ataques de pánico en el ómnibus; trabajamos qué hacer cuando empiezan.",
      "Hizo el trayecto al trabajo con la técnica de respiración; la exposición fue gradual."},
     {"Primera semana sin ataques de pánico.", "Viajó en ómnibus hasta el Centro sin bajarse antes."}},
    {"Matías Cabrera",
     {"Discusiones con su pareja", "Las tareas de la casa"},
     {"Las discusiones con su pareja escalan rápido; identificamos qué las dispara.",
      "Conversaron sobre las tareas de la casa; registra menos enojo acumulado."},
     {"Habló con su pareja sobre la distribución de las tareas.", "Propuso una pausa en una discusión y la retomaron al día siguiente."}},
    {"Gimena Torres",
     {"Maternidad y cansancio", "La vuelta al trabajo después de la licencia"},
     {"Con un bebé de cuatro meses duerme a pedazos; hablamos de pedirle ayuda a su familia.",
      "Vuelve a la oficina el mes que viene; aparece culpa por dejar al bebé en la guardería."},
     {"Aceptó que su suegra cuide al bebé una tarde por semana.", "Visitó la guardería y conoció a la maestra."}},
    {"Nicolás Fagúndez",
     {"Estrés por los exámenes", "Postergar el estudio"},
     {"Se acercan los exámenes de diciembre y posterga el estudio; armamos un plan por semanas.",
      "Sostuvo bloques de estudio de una hora; menos autocrítica cuando no cumple."},
     {"Estudió cuatro días seguidos con el plan acordado.", "Rindió el parcial de Cálculo sin dejarlo para otro período."}},
    {"Agustina Ferreira",
     {"La separación de sus padres", "Una semana en lo de su padre"},
     {"La separación de sus padres la deja en el medio; nombramos la lealtad que siente por los dos.",
      "Pasa la semana en lo de su padre; habla de cómo se siente en una casa nueva."},
     {"Le dijo a su madre que no quiere llevar mensajes entre ellos.", "Armó su cuarto en la casa de su padre."}},
    {"Bruno Castro",
     {"El alcohol de los fines de semana", "Un sábado en el campo"},
     {"Revisamos cuánto toma los sábados y qué busca con eso; acepta llevar un registro.",
      "Pasó el sábado con su hermano en el campo; tomó mucho menos y lo notó."},
     {"Llevó el registro de consumo todo el fin de semana.", "Volvió temprano de un cumpleaños sin reprochárselo."}},
    {"Paula Techera",
     {"Autoestima y redes sociales", "Compararse con los demás"},
     {"Pasa horas en las redes y se compara con sus amigas; pensamos en un límite de uso.",
      "Identificó los momentos en que se compara; aparece una mirada más amable sobre sí misma."},
     {"Borró la aplicación del teléfono durante cinco días.", "Se anotó en el taller de cerámica que postergaba."}},
    {"Valentina Rodríguez",
     {"Una jefa nueva", "Buscar otro trabajo"},
     {"Desde que cambió su jefa siente que nada alcanza; separamos hechos de interpretaciones.",
      "Evalúa buscar otro trabajo; armamos una lista de lo que quiere y lo que no."},
     {"Pidió una reunión con su jefa para aclarar las prioridades.", "Actualizó su currículum y lo envió a dos empresas."}},
    {"Joaquín Méndez",
     {"Timidez con los amigos", "Hablar en público"},
     {"En las reuniones con amigos se queda callado; exploramos qué teme que pase si habla.",
      "Preparó la presentación del trabajo final; la ensayamos en sesión."},
     {"Contó una anécdota en la cena con sus amigos.", "Presentó el trabajo final frente a su clase."}},
    {"Sofía Larrosa",
     {"La muerte de su perra", "Las tardes en la casa"},
     {"Murió su perra después de catorce años; le cuesta que su entorno lo tome en serio.",
      "Las tardes en la casa se le hacen largas; buscamos actividades que le devuelvan la rutina."},
     {"Guardó las cosas de su perra en una caja.", "Volvió a caminar por la rambla a la tarde."}},
    {"Diego Martínez",
     {"Enojo en el tránsito", "El enojo en casa"},
     {"Dos episodios de gritos en el tránsito esta semana; trabajamos las señales previas del enojo.",
      "El enojo aparece también con sus hijos; acordamos una pausa antes de responder."},
     {"Frenó y respiró antes de contestarle a otro conductor.", "Les pidió disculpas a sus hijos después de levantar la voz."}},
    {"Lorena Silva",
     {"Cuidar a su madre", "Pedir ayuda a sus hermanos"},
     {"Cuida a su madre con Alzheimer casi sin ayuda; aparece el agotamiento.",
      "Se animó a pedirles a sus hermanos que se turnen; alivio y algo de culpa."},
     {"Sus hermanos se turnan los fines de semana con su madre.", "Se tomó un sábado entero para descansar."}},
    {"Rodrigo Píriz",
     {"Rumiación antes de dormir", "Cambiar de área en la empresa"},
     {"Repasa las conversaciones del día al acostarse; practicamos posponer la preocupación.",
      "Le ofrecieron cambiar de área y duda; ordenamos los pros y los contras."},
     {"Anotó sus preocupaciones y las dejó para el día siguiente.", "Pidió una semana para responder la propuesta del cambio de área."}},
    {"Micaela Duarte",
     {"Mudarse a Tacuarembó", "Un grupo de teatro"},
     {"Se mudó a Tacuarembó por el trabajo de su pareja y se siente lejos de todo.",
      "Encontró un grupo de teatro en la ciudad; aparece algo de entusiasmo."},
     {"Se anotó en el grupo de teatro.", "Invitó a dos compañeras de trabajo a tomar mate."}},
    {"Emiliano Suárez",
     {"Miedo a enfermarse", "Buscar síntomas en internet"},
     {"Cada dolor lo lleva a pensar en lo peor; revisamos los controles que ya se hizo.",
      "Redujo las búsquedas de síntomas en internet; la ansiedad baja más rápido."},
     {"Pasó una semana sin buscar síntomas en internet.", "Esperó al control anual en vez de pedir una consulta urgente."}},
    {"Victoria Cardozo",
     {"Miedo a manejar", "La primera salida en auto"},
     {"Desde el choque del año pasado evita manejar; armamos una escala de exposición.",
      "Manejó diez cuadras con su hermano al lado; la ansiedad subió al principio y después bajó."},
     {"Manejó hasta el supermercado del barrio.", "Dio una vuelta a la manzana manejando sin compañía."}},
    {"Germán Rocha",
     {"La jubilación", "Proyectos después del trabajo"},
     {"Se jubiló hace tres meses y los días se le hacen largos; aparece desgano.",
      "Empezó a pensar en proyectos propios; retoma la carpintería que dejó hace años."},
     {"Terminó la mesa de luz para su nieta.", "Se anotó como voluntario en la biblioteca del barrio."}},
    {"Natalia Viera",
     {"Turnos de noche y sueño", "Descansar en los días libres"},
     {"Trabaja de noche en el hospital y duerme de día con dificultad; revisamos su rutina.",
      "Protegió sus horas de sueño los días libres; más energía para ver a sus amigas."},
     {"Puso cortinas oscuras en su cuarto.", "Durmió siete horas seguidas después de una guardia."}},
    {"Ignacio Bentancor",
     {"Bloqueos en los partidos", "Después de la lesión"},
     {"Juega al básquetbol y se bloquea en los partidos importantes; trabajamos la autoexigencia.",
      "Una lesión lo deja fuera dos meses; habla de quién es cuando no juega."},
     {"Volvió a los entrenamientos como ayudante del técnico.", "Jugó una final sin bloquearse en los tiros libres."}},
    {"Ana Gómez",
     {"Lejos de su familia", "Amistades en Montevideo"},
     {"Llegó de Caracas hace un año y extraña a su familia; hablamos del duelo migratorio.",
      "Empezó a armar vínculos en el trabajo; pasa menos fines de semana encerrada."},
     {"Fue a un asado con compañeros del trabajo.", "Organizó una videollamada semanal con su familia."}},
    {"Federico Rossi",
     {"Jornadas de doce horas", "Desconectarse del trabajo"},
     {"Trabaja doce horas por día y no logra desconectarse; definimos qué espera de la terapia.",
      "Dejó el teléfono del trabajo fuera del cuarto; duerme un poco mejor."},
     {"Apagó el teléfono del trabajo a las ocho de la noche.", "Se tomó el viernes libre que le debían."}},
    {"Carolina Méndez",
     {"Una mudanza que pesa", "Un barrio nuevo"},
     {"Se mudó de barrio y todavía no se siente en casa; mucha inquietud por las noches.",
      "Empezó a conocer el barrio caminando; duerme mejor los días que sale."},
     {"Se presentó a sus vecinos de piso.", "Encontró una plaza cerca donde camina a la mañana."}},
};

} // namespace

// Returns null for a name without a row, which callers must check before using the result.
// Otherwise the pointer leads into the hash below: the caller doesn't own it and mustn't delete
// it, and it stays valid for later calls because the hash is never changed once built. Each list
// holds exactly two texts, which is what lets the seeding index them with `own % 2`: a patient's
// first past session (own = 0) takes topic 0, the second topic 1, and the third (2 % 2 = 0) topic
// 0 again.
const DevStory *demoStoryOf(const QString &nombreCompleto)
{
    // Built by the first call and kept for the rest. C++ runs the initializer of a local static
    // once even if several threads arrive together, and being const the hash can't be altered
    // afterwards, which the returned pointers depend on.
    static const QHash<QString, DevStory> stories = [] {
        QHash<QString, DevStory> made;
        for (const Told &told : kStories) {
            // A new story for each row, so the appends below start from empty lists and no texts
            // carry over from the previous patient.
            DevStory story;
            // The bound is the length of the arrays in Told and has to change together with them
            // and with the `% 2` of the seeding. Appending all three kinds in the same pass keeps
            // their positions aligned.
            for (int i = 0; i < 2; ++i) {
                // The literals hold accented letters as UTF-8. Read as Latin-1, each of those
                // letters would become two wrong characters.
                story.titulos.append(QString::fromUtf8(told.titulos[i]));
                story.resumenes.append(QString::fromUtf8(told.resumenes[i]));
                story.hitos.append(QString::fromUtf8(told.hitos[i]));
            }
            // The key is decoded as UTF-8 too, or names with accents would never match. Inserting
            // an existing key replaces its value, so of two rows with the same name only the later
            // one would count.
            made.insert(QString::fromUtf8(told.nombre), story);
        }
        return made;
    }();
    // An exact, case-sensitive match: a first name alone, another order of the names or an extra
    // space finds nothing. Unlike operator[] on a changeable hash, it adds no entry for an unknown
    // name.
    const auto found = stories.constFind(nombreCompleto);
    // The end iterator must not be dereferenced, so a miss is turned into null first. `&*found` is
    // the address of the story inside the hash, not of a copy that would be gone on return.
    return found == stories.cend() ? nullptr : &*found;
}
