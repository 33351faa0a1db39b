/*
 * Turns a note's markdown into a read-only document in three passes: md4c's callbacks grow a small
 * tree of nodes, the top level of that tree is cut into shown blocks, and each block is written
 * through a cursor as a paragraph, list row or image. Text pieces go through
 * buildNoteInlineSpans(), which styles the citations and adds their orders to the targets.
 * shownBlocks() runs the same first two passes without a document, so it reports the very blocks
 * that build() draws. The shown blocks point into the tree, which therefore has to outlive them.
 */
#include "ui/widgets/notes/note_markdown_view.h"

#include "text/note_markdown.h"
#include "ui/theme/app_palette.h"
#include "ui/theme/app_text_styles.h"
#include "ui/widgets/notes/note_image_objects.h"

#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextList>

#include <md4c.h>

#include <memory>
#include <vector>

namespace {

// ---- A small tree of what md4c reports -----------------------------------------------

struct Node {
    enum class Type { block, span, text, lineBreak };
    Type type = Type::text;
    MD_BLOCKTYPE block = MD_BLOCK_DOC;
    MD_SPANTYPE span = MD_SPAN_EM;
    QString text;
    QString source; // images
    std::vector<std::unique_ptr<Node>> children;
    // Not an owner: the parent owns this node through its `children`. close() climbs this link,
    // and build() compares it to tell whether two rows come from one markdown list.
    Node *parent = nullptr;
};

// Grows the tree while md4c walks the text. `current` is the innermost open node and starts as the
// address of `root`, so a Builder must not be copied or moved; parse() holds it by pointer, which
// keeps that address fixed.
struct Builder {
    Node root;
    Node *current = &root;

    Node *open(Node::Type type)
    {
        auto node = std::make_unique<Node>();
        node->type = type;
        node->parent = current;
        // Taken before the move below, which leaves `node` empty.
        Node *raw = node.get();
        current->children.push_back(std::move(node));
        current = raw;
        return raw;
    }
    void close()
    {
        // The root has no parent, so a close too many stays at the root instead of ending on a
        // null node.
        if (current->parent)
            current = current->parent;
    }
    void appendText(const QString &text)
    {
        // Joins text to a text node just before it, so that words md4c delivers in pieces reach
        // the citation styling as one string: "a &amp; b" arrives as three pieces and ends as one
        // node.
        if (!current->children.empty()) {
            Node *last = current->children.back().get();
            if (last->type == Node::Type::text) {
                last->text += text;
                return;
            }
        }
        auto node = std::make_unique<Node>();
        node->type = Node::Type::text;
        node->text = text;
        node->parent = current;
        current->children.push_back(std::move(node));
    }
};

QString attributeText(const MD_ATTRIBUTE &attribute)
{
    QString text;
    // md4c closes the offsets with the attribute's full size, so the loop stops on that entry and
    // offset i + 1 can be read for each piece.
    for (int i = 0; attribute.substr_offsets[i] < attribute.size; ++i) {
        const QByteArrayView piece(attribute.text + attribute.substr_offsets[i],
                                   attribute.substr_offsets[i + 1] - attribute.substr_offsets[i]);
        if (attribute.substr_types[i] == MD_TEXT_ENTITY)
            text += ui::markdownEntityText(piece);
        else
            text += QString::fromUtf8(piece);
    }
    return text;
}

int enterBlock(MD_BLOCKTYPE type, void *, void *data)
{
    auto *builder = static_cast<Builder *>(data);
    // `root` already stands for the document, so no node is opened for it; leaveBlock() skips the
    // same type to keep opens and closes in pairs. Returning 0 lets md4c go on, as any other value
    // would stop the parse.
    if (type == MD_BLOCK_DOC)
        return 0;
    builder->open(Node::Type::block)->block = type;
    return 0;
}

int leaveBlock(MD_BLOCKTYPE type, void *, void *data)
{
    if (type != MD_BLOCK_DOC)
        static_cast<Builder *>(data)->close();
    return 0;
}

int enterSpan(MD_SPANTYPE type, void *detail, void *data)
{
    auto *builder = static_cast<Builder *>(data);
    Node *node = builder->open(Node::Type::span);
    node->span = type;
    // Only an image keeps its target. A link's address is dropped here, which is why links show as
    // their bare content.
    if (type == MD_SPAN_IMG)
        node->source = attributeText(static_cast<MD_SPAN_IMG_DETAIL *>(detail)->src);
    return 0;
}

int leaveSpan(MD_SPANTYPE, void *, void *data)
{
    static_cast<Builder *>(data)->close();
    return 0;
}

int text(MD_TEXTTYPE type, const MD_CHAR *chars, MD_SIZE size, void *data)
{
    auto *builder = static_cast<Builder *>(data);
    const QByteArrayView bytes(chars, size);
    switch (type) {
    // A hard break gets a node of its own, which also keeps appendText() from joining the texts on
    // its two sides.
    case MD_TEXT_BR: {
        auto node = std::make_unique<Node>();
        node->type = Node::Type::lineBreak;
        node->parent = builder->current;
        builder->current->children.push_back(std::move(node));
        break;
    }
    case MD_TEXT_SOFTBR:
        builder->appendText(QStringLiteral(" "));
        break;
    case MD_TEXT_ENTITY:
        builder->appendText(ui::markdownEntityText(bytes));
        break;
    // U+FFFD is the replacement character CommonMark asks for in place of a null character.
    case MD_TEXT_NULLCHAR:
        builder->appendText(QString(QChar(0xFFFD)));
        break;
    default:
        // Normal text, code, and raw HTML, which stays literal text.
        builder->appendText(QString::fromUtf8(bytes));
        break;
    }
    return 0;
}

std::unique_ptr<Builder> parse(const QString &markdown)
{
    auto builder = std::make_unique<Builder>();
    // The callbacks get pointers into these bytes, so the array has to live until md_parse()
    // returns. The nodes keep QString copies and do not need it afterwards.
    const QByteArray utf8 = markdown.toUtf8();
    MD_PARSER parser{};
    parser.abi_version = 0;
    // CommonMark: no tables, strikethrough or autolinks; raw HTML is text.
    parser.flags = MD_FLAG_NOHTML;
    parser.enter_block = enterBlock;
    parser.leave_block = leaveBlock;
    parser.enter_span = enterSpan;
    parser.leave_span = leaveSpan;
    parser.text = text;
    md_parse(utf8.constData(), MD_SIZE(utf8.size()), &parser, builder.get());
    return builder;
}

// ---- What a block shows --------------------------------------------------------------------

bool isBlank(const Node &node)
{
    // Only text can be blank. A line break counts as content, so a bold span followed by a break
    // is no longer alone in its paragraph and does not become a subtitle.
    return node.type == Node::Type::text && node.text.trimmed().isEmpty();
}

// The only meaningful child of a paragraph, when it has exactly one.
const Node *onlyChild(const Node &paragraph)
{
    const Node *only = nullptr;
    for (const auto &child : paragraph.children) {
        if (isBlank(*child))
            continue;
        // Null therefore means either no meaningful child or more than one, and callers test the
        // pointer before they use it.
        if (only)
            return nullptr;
        only = child.get();
    }
    return only;
}

// Emphasis gathered on the way down the tree. It is passed by value, so what a span adds ends with
// that span: in "**a *b***" the "a" is bold and the "b" is bold and italic.
struct Style {
    bool bold = false;
    bool italic = false;
};

// Walks inline content: texts with their style, line breaks. Nested blocks
// (list items' paragraphs, nested lists) are flattened with line breaks.
template<class OnText, class OnBreak>
void walkInline(const Node &node, Style style, OnText &&onText, OnBreak &&onBreak, bool &first)
{
    // `first` is shared by reference through the whole recursion and says that nothing has come
    // out yet. A nested block puts a break before itself only once it is false, so an item with
    // the paragraphs "a" and "b" gives "a", a break, "b", with no break at the start.
    for (const auto &child : node.children) {
        switch (child->type) {
        case Node::Type::text:
            onText(child->text, style);
            break;
        case Node::Type::lineBreak:
            onBreak();
            break;
        case Node::Type::span: {
            Style inner = style;
            if (child->span == MD_SPAN_EM)
                inner.italic = true;
            else if (child->span == MD_SPAN_STRONG)
                inner.bold = true;
            // Links, code, images inside text: only their content.
            walkInline(*child, inner, onText, onBreak, first);
            break;
        }
        case Node::Type::block:
            if (!first)
                onBreak();
            walkInline(*child, style, onText, onBreak, first);
            break;
        }
        first = false;
    }
}

// Uses the same walk as build(), so the plain text breaks where the document does, with "\n"
// standing for the line separator.
QString plainOf(const Node &node)
{
    QString out;
    bool first = true;
    walkInline(
        node, Style{}, [&](const QString &t, Style) { out += t; }, [&] { out += u'\n'; }, first);
    return out;
}

// `content` points into the parsed tree and does not own it: whoever keeps a ShownNode must keep
// the Builder alive too.
struct ShownNode {
    NoteShownBlock block;
    const Node *content = nullptr;
};

QList<ShownNode> shownNodes(const Node &root)
{
    // Only the root's direct children make blocks, and a list makes one for each of its items.
    // Anything nested deeper is flattened into the text of its row.
    QList<ShownNode> shown;
    for (const auto &child : root.children) {
        const Node &node = *child;
        if (node.type != Node::Type::block) {
            ShownNode bare;
            bare.block.text = plainOf(node);
            bare.content = &node;
            shown.append(bare);
            continue;
        }
        if (node.block == MD_BLOCK_UL || node.block == MD_BLOCK_OL) {
            int position = 0;
            for (const auto &item : node.children) {
                if (item->type != Node::Type::block || item->block != MD_BLOCK_LI)
                    continue;
                // Counted here instead of read from the markdown: a list written with "5." and
                // "6." gets the markers "1." and "2.".
                ++position;
                ShownNode row;
                row.block.kind = node.block == MD_BLOCK_UL ? NoteShownBlock::Kind::bullet : NoteShownBlock::Kind::numbered;
                row.block.marker = node.block == MD_BLOCK_UL ? QStringLiteral("•") : QString::number(position) + u'.';
                row.block.text = plainOf(*item);
                row.content = item.get();
                shown.append(row);
            }
            continue;
        }
        if (node.block == MD_BLOCK_P) {
            const Node *only = onlyChild(node);
            // Only an image alone in its paragraph becomes an image block. Beside other text it
            // falls through to prose and shows its alternative text.
            if (only && only->type == Node::Type::span && only->span == MD_SPAN_IMG) {
                ShownNode image;
                image.block.kind = NoteShownBlock::Kind::image;
                // A source that yields no id leaves this empty; the block still counts, and
                // build() then inserts no image in it.
                image.block.imagenId = ui::imagenIdDe(only->source).value_or(QString());
                image.content = &node;
                shown.append(image);
                continue;
            }
            ShownNode prose;
            // The bold span has to be the whole paragraph: "**Plan**" is a subtitle, while
            // "**Plan** for May" has two children, makes onlyChild() return null and stays prose.
            if (only && only->type == Node::Type::span && only->span == MD_SPAN_STRONG)
                prose.block.kind = NoteShownBlock::Kind::subtitle;
            prose.block.text = plainOf(node);
            prose.content = &node;
            shown.append(prose);
            continue;
        }
        // Headers, quotes, code, rules, tables: prose of their content.
        ShownNode prose;
        prose.block.text = plainOf(node);
        prose.content = &node;
        shown.append(prose);
    }
    return shown;
}

} // namespace

// ---- NoteMarkdown ---------------------------------------------------------------------------

NoteMarkdown::NoteMarkdown(Params params, QWidget *parent) : NoteTextView(parent)
{
    setObjectName(QStringLiteral("note-markdown"));
    setParams(std::move(params));
}

void NoteMarkdown::setParams(Params params)
{
    // Stored first and rebuilt last, so the document is not laid out from a mix of old and new
    // parameters.
    _params = std::move(params);
    setOnCita(_params.onCita);
    images()->setOnRefrescar(_params.onRefrescarImagen);
    images()->setImagenUrls(_params.imagenUrls);
    rebuild();
}

QString NoteMarkdown::hardBreaks(const QString &texto)
{
    QString text = texto;
    // Done before the search for blank lines: in "a\r\n\r\nb" a "\r" would stand between the two
    // "\n", and each would pass for a lone break.
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    QString out;
    out.reserve(text.size() + text.size() / 8);
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c == u'\n') {
            // Neighbours are looked up in the input, not in `out`, so spaces already added do not
            // matter. "a\nb" becomes "a  \nb", a hard break in markdown, while both breaks of
            // "a\n\nb" stay bare and still part two paragraphs.
            const bool before = i > 0 && text[i - 1] == u'\n';
            const bool after = i + 1 < text.size() && text[i + 1] == u'\n';
            if (!before && !after) {
                out += QStringLiteral("  \n");
                continue;
            }
        }
        out += c;
    }
    return out;
}

QList<NoteShownBlock> NoteMarkdown::shownBlocks(const QString &texto)
{
    const std::unique_ptr<Builder> tree = parse(hardBreaks(texto));
    QList<NoteShownBlock> blocks;
    // Only the blocks are copied out; their pointers into `tree` end with this function.
    for (const ShownNode &node : shownNodes(tree->root))
        blocks.append(node.block);
    return blocks;
}

void NoteMarkdown::build(QTextDocument &document, NoteCitaTargets &targets)
{
    const AppTextStyle style = _params.estilo.value_or(AppTextStyles::bodyLg());
    const AppPalette &palette = AppPalette::current();
    document.setDefaultFont(style.font());
    QTextCharFormat base;
    base.setFont(style.font(), QTextCharFormat::FontPropertiesAll);
    base.setForeground(palette.text);
    QTextCursor cursor(&document);

    // Kept in a local until the end, because each entry of `shown` points into it.
    const std::unique_ptr<Builder> tree = parse(hardBreaks(_params.texto));
    const QList<ShownNode> shown = shownNodes(tree->root);
    if (shown.isEmpty()) {
        // A blank text shows as it is.
        cursor.insertText(_params.texto, base);
        return;
    }

    const bool tappable = bool(_params.onCita);
    QTextList *list = nullptr;
    NoteShownBlock::Kind listKind = NoteShownBlock::Kind::prose;
    for (qsizetype i = 0; i < shown.size(); ++i) {
        const ShownNode &node = shown[i];
        QTextBlockFormat blockFormat;
        // The gap goes between blocks only, so the last one adds no empty space under the note.
        blockFormat.setBottomMargin(i + 1 < shown.size() ? kBlockGap : 0);
        // Each block starts from the text's own format: a bullet takes its size
        // from it, and the small mark after a reference must not carry over.
        if (i > 0) {
            // An empty document already has one block. The first shown block takes that one over,
            // as inserting another would leave an empty line on top.
            cursor.insertBlock(blockFormat, base);
        } else {
            cursor.setBlockFormat(blockFormat);
            cursor.setBlockCharFormat(base);
        }

        const bool isList = node.block.kind == NoteShownBlock::Kind::bullet
                            || node.block.kind == NoteShownBlock::Kind::numbered;
        // A row joins the open list only when the row before it has the same kind and the same
        // markdown parent. Two lists in a row thus stay apart, and a second numbered list starts
        // again at 1.
        const bool continuesList = isList && list && listKind == node.block.kind && i > 0
                                   && shown[i - 1].content && node.content
                                   && shown[i - 1].content->parent == node.content->parent;
        if (isList) {
            if (continuesList) {
                list->add(cursor.block());
            } else {
                QTextListFormat listFormat;
                listFormat.setStyle(node.block.kind == NoteShownBlock::Kind::bullet ? QTextListFormat::ListDisc
                                                                                     : QTextListFormat::ListDecimal);
                listFormat.setIndent(1);
                list = cursor.createList(listFormat);
                listKind = node.block.kind;
            }
        } else {
            // Forgotten at the first block that is not a row, so that a later list cannot continue
            // one from above it.
            list = nullptr;
        }

        if (node.block.kind == NoteShownBlock::Kind::image) {
            if (!node.block.imagenId.isEmpty()) {
                QTextImageFormat image;
                image.setName(QStringLiteral("nota-imagen:") + node.block.imagenId);
                cursor.insertImage(image);
            }
            // The inline walk is skipped, so a photo's alternative text is not written beside it.
            continue;
        }

        QTextCharFormat blockBase = base;
        if (node.block.kind == NoteShownBlock::Kind::subtitle) {
            QFont font = style.font();
            // Subtitles are 16 pixels whatever the note's own style. The change stays in
            // `blockBase`, so the next block starts from `base` again.
            font.setPixelSize(16);
            font.setWeight(QFont::Bold);
            blockBase.setFont(font, QTextCharFormat::FontPropertiesAll);
        }
        bool first = true;
        // Breaks go in as a line separator, which stays inside the block; a "\n" would open a new
        // block and, in a list, a new row.
        walkInline(
            *node.content, Style{},
            [&](const QString &piece, Style inner) {
                // Made afresh for each piece, so bold or italic does not leak into the next one.
                // The quote and reference styles are derived from it and so keep the emphasis
                // around them. Each piece is handed over alone, so a citation has to lie within
                // one piece.
                QTextCharFormat format = blockBase;
                if (inner.bold)
                    format.setFontWeight(QFont::Bold);
                if (inner.italic)
                    format.setFontItalic(true);
                const NoteSpanStyles styles = NoteSpanStyles::from(format, palette.primary);
                buildNoteInlineSpans(cursor, styles.plain, styles.reference, styles.accent, _params.maxOrden, tappable,
                                     styles.quote, targets, piece);
            },
            [&] { cursor.insertText(QString(QChar::LineSeparator), blockBase); }, first);
    }
}
