/*
 * Renders backend markdown into a private text document and paints it in one colour. setText
 * drives the whole pipeline: pictures written into the source are moved into m_pictures and
 * replaced by short names, the text is cut and parsed, foreign images are removed, the formats are
 * recoloured, and the remaining pictures are decoded off the UI thread. Each decode reply carries
 * the generation it was started in, so a reply for an older text is dropped. Decoded bytes count
 * against the shared budget in bounded_picture and go back when the text changes or the widget is
 * destroyed. Size hints come from laying the document out at the widget's width.
 */
#include "launcher/custom_code/widgets/colored_markdown_widget.h"

#include "qv_commons/bounded_picture.h"
#include "launcher/quorvin/localizations.h"
#include "qv_commons/display_text.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QPainter>
#include <QTextBlock>
#include <QTextCursor>
#include <QUrl>

namespace {

// Scheme of the short names that take a picture's place in the source; loadResource and
// pictureIndex both recognise it.
const QString kPictureScheme = QStringLiteral("qv-picture");

// The name stands in the source and later serves as the resource URL, so picture 3 is found by the
// same string in both places.
QString pictureName(int index)
{
    return kPictureScheme + QLatin1Char(':') + QString::number(index);
}

// The index of a name given by pictureName, else -1.
int pictureIndex(const QString &name)
{
    if (!name.startsWith(kPictureScheme + QLatin1Char(':')))
        return -1;
    bool ok = false;
    // Reads the digits after the scheme and colon; a name whose tail is not a number fails toInt
    // and gives -1.
    const int index = QStringView(name).mid(kPictureScheme.size() + 1).toInt(&ok);
    return ok ? index : -1;
}

} // namespace

ColoredMarkdownWidget::ColoredMarkdownWidget(const QString &text, QColor color, double fontSize,
                                             QWidget *parent)
    : QWidget(parent), m_color(color), m_fontSize(fontSize)
{
    // Margin zero so the text starts at the widget's edge and the size hints match the content;
    // undo is off so the cursor edits made by each setText keep no history.
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    m_document.setDocumentMargin(0);
    m_document.setUndoRedoEnabled(false);
    setText(text);
}

ColoredMarkdownWidget::~ColoredMarkdownWidget()
{
    // Gives back the bytes the shown pictures hold in the shared budget.
    releasePictures();
}

QVariant ColoredMarkdownWidget::OfflineDocument::loadResource(int, const QUrl &name)
{
    // A picture still decoding takes no room; any other name loads nothing.
    if (name.scheme() == kPictureScheme) {
        // Built once and shared by every widget.
        static const QImage blank = [] {
            QImage image(1, 1, QImage::Format_ARGB32_Premultiplied);
            image.fill(Qt::transparent);
            return image;
        }();
        return blank;
    }
    return {};
}

void ColoredMarkdownWidget::setText(const QString &text)
{
    m_text = text;
    // Old pictures go first: their bytes return to the budget and the document is empty before the
    // new parse.
    releasePictures();
    // A new generation makes decode replies still under way for the old text return without
    // effect.
    ++m_generation;
    QFont base = QApplication::font();
    // Font size in whole pixels, at least 1: a size of 0.4 would otherwise round to 0.
    base.setPixelSize(qMax(1, qRound(m_fontSize)));
    m_document.setDefaultFont(base);
    // Cut after the pictures are taken out: a written-in picture is long.
    const QString source = qv::displayText(takePictures(text), qv::kMarkdownChars);
    // GitHub dialect with HTML off, so raw tags in the backend text are not rendered.
    m_document.setMarkdown(source, QTextDocument::MarkdownFeatures(QTextDocument::MarkdownDialectGitHub
                                                                   | QTextDocument::MarkdownNoHTML));
    // The order is needed: images are dropped after parsing, and decodePictures comes last because
    // it finds each picture by its name in the parsed document.
    dropImages();
    applyStyleSheet();
    decodePictures();
    updateGeometry();
    update();
}

// Scans for "](data:" case-insensitively; for "![a](data:image/png;base64,AAAA)" the address runs
// from 'd' up to ')' or a blank, the header is the part before the comma, and the output becomes
// "![a](qv-picture:0)" with ')' kept.
QString ColoredMarkdownWidget::takePictures(const QString &text)
{
    static const QString marker = QStringLiteral("](data:");
    QString out;
    qsizetype from = 0;
    // Scanning stops once the output is already past the cut, so pictures beyond it are never
    // recorded.
    for (qsizetype at = text.indexOf(marker, 0, Qt::CaseInsensitive); at >= 0 && out.size() <= qv::kMarkdownChars;
         at = text.indexOf(marker, from, Qt::CaseInsensitive)) {
        const qsizetype start = at + 2;
        qsizetype end = start;
        while (end < text.size() && text.at(end) != u')' && !text.at(end).isSpace())
            ++end;
        const QStringView address = QStringView(text).mid(start, end - start);
        const qsizetype comma = address.indexOf(u',');
        const QStringView header = comma < 0 ? address : address.left(comma);
        Picture picture;
        if (!header.startsWith(u"data:image/", Qt::CaseInsensitive)
            || !header.endsWith(u";base64", Qt::CaseInsensitive))
            picture.refusal = QStringLiteral("a written-in picture that is not base64 image data");
        else if (m_pictures.size() >= kMaxPictures)
            picture.refusal = QStringLiteral("more than %1 pictures in one text").arg(kMaxPictures);
        else if ((address.size() - comma - 1) / 4 * 3 > bounded_picture::kMaxBytes + 3)
            picture.refusal = bounded_picture::tooLargeText();
        else
            picture.base64 = address.mid(comma + 1).toString();
        // Copies the text from the end of the previous address up to the start of this one,
        // including "](".
        out += QStringView(text).mid(from, start - from);
        out += pictureName(int(m_pictures.size()));
        // Refused pictures get an entry too, so the number in each name always equals its position
        // in m_pictures.
        m_pictures.append(picture);
        from = end;
    }
    // Only what the cut keeps is copied.
    out += QStringView(text).mid(from, qMax<qsizetype>(0, qv::kMarkdownChars + 1 - out.size()));
    return out;
}

void ColoredMarkdownWidget::dropImages()
{
    // The layout loads a picture by its bare path (QImage::load) when no
    // resource gives one, so the images themselves go, not only the loading.
    // A written-in picture stays; one refused already reads so.
    struct Found
    {
        int position;
        int length;
        int index;
    };
    QList<Found> images;
    for (QTextBlock block = m_document.begin(); block.isValid(); block = block.next())
        for (auto it = block.begin(); !it.atEnd(); ++it)
            if (it.fragment().charFormat().isImageFormat()) {
                // A name that is not a known picture index counts as a foreign image (-1) and is
                // only removed.
                int index = pictureIndex(it.fragment().charFormat().toImageFormat().name());
                if (index >= m_pictures.size())
                    index = -1;
                // Pictures awaiting decode keep their image; refused ones and foreign images are
                // collected for removal.
                if (index >= 0 && m_pictures.at(index).refusal.isEmpty())
                    continue;
                images.append({it.fragment().position(), it.fragment().length(), index});
            }
    // Removed from the last one backward so the positions collected for earlier images stay valid.
    for (auto it = images.crbegin(); it != images.crend(); ++it) {
        QTextCursor c(&m_document);
        c.setPosition(it->position);
        c.setPosition(it->position + it->length, QTextCursor::KeepAnchor);
        c.removeSelectedText();
        // A refused picture leaves a bracketed notice in its place; a foreign image leaves
        // nothing.
        if (it->index >= 0) {
            bounded_picture::logRefusal(QStringLiteral("Picture in a text not shown: ") + m_pictures.at(it->index).refusal);
            c.insertText(QStringLiteral("[%1]").arg(refusalText()), refusalFormat());
        }
    }
}

void ColoredMarkdownWidget::decodePictures()
{
    // Decoded at the width shown, which a widget not yet laid out does not know.
    m_decodeWhenSized = width() <= 0;
    if (m_decodeWhenSized)
        return;
    // Decodes to fit within the widget's width and twice that height: 300 wide gives a 300x600
    // box.
    const QSize box(width(), 2 * width());
    // Captured by each reply and compared with m_generation when it arrives.
    const quint64 generation = m_generation;
    for (int i = 0; i < m_pictures.size(); ++i) {
        if (!m_pictures.at(i).refusal.isEmpty())
            continue;
        if (!pictureCursor(i)) {  // after the cut
            // A name the cut removed can never be shown, so its data is freed now.
            m_pictures[i].base64.clear();
            continue;
        }
        ++m_pending;
        bounded_picture::decodeInBackground(
            this,
            [base64 = std::exchange(m_pictures[i].base64, QString()), box] {
                return bounded_picture::decodeBase64(base64, box, bounded_picture::Fit::Within);
            },
            [this, i, generation](const bounded_picture::Decoded &decoded) {
                // A reply for an older text ends here without touching m_pending, which
                // releasePictures already reset.
                if (generation != m_generation)
                    return;
                const qint64 bytes = decoded.image.sizeInBytes();
                if (decoded.image.isNull())
                    refusePicture(i, decoded.error);
                else if (!bounded_picture::reserveHeld(bytes))
                    refusePicture(i, QStringLiteral("the pictures on screen already hold %1 MiB")
                                         .arg(bounded_picture::heldBytes() / (1024 * 1024)));
                else {
                    // Counted here so releasePictures returns exactly the bytes this widget
                    // reserved.
                    m_heldBytes += bytes;
                    showPicture(i, decoded.image);
                }
                // The last reply of this text emits picturesSettled.
                if (--m_pending == 0)
                    emit picturesSettled();
            });
    }
    // With nothing to decode the signal still comes, queued so it arrives after setText returns.
    if (m_pending == 0)
        QMetaObject::invokeMethod(this, &ColoredMarkdownWidget::picturesSettled, Qt::QueuedConnection);
}

std::optional<QTextCursor> ColoredMarkdownWidget::pictureCursor(int index)
{
    // Walks every fragment for the image named for index and selects it; nullopt when the name is
    // gone, as after the cut or a refusal notice.
    const QString name = pictureName(index);
    for (QTextBlock block = m_document.begin(); block.isValid(); block = block.next())
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            if (fragment.charFormat().isImageFormat() && fragment.charFormat().toImageFormat().name() == name) {
                QTextCursor c(&m_document);
                c.setPosition(fragment.position());
                c.setPosition(fragment.position() + fragment.length(), QTextCursor::KeepAnchor);
                return c;
            }
        }
    return std::nullopt;
}

void ColoredMarkdownWidget::showPicture(int index, const QImage &image)
{
    std::optional<QTextCursor> c = pictureCursor(index);
    if (!c)
        return;
    // The resource under the picture's name replaces the blank image loadResource gave while
    // decoding.
    m_document.addResource(QTextDocument::ImageResource, QUrl(pictureName(index)), image);
    QTextImageFormat format = c->charFormat().toImageFormat();
    // Size in device-independent pixels: a 600-pixel-wide image at ratio 2 takes 300.
    format.setWidth(image.width() / image.devicePixelRatio());
    format.setHeight(image.height() / image.devicePixelRatio());
    c->setCharFormat(format);
    updateGeometry();
    update();
}

void ColoredMarkdownWidget::refusePicture(int index, const QString &why)
{
    // Logged even when the picture's name is no longer in the document.
    bounded_picture::logRefusal(QStringLiteral("Picture in a text not shown: ") + why);
    std::optional<QTextCursor> c = pictureCursor(index);
    if (!c)
        return;
    c->removeSelectedText();
    c->insertText(QStringLiteral("[%1]").arg(refusalText()), refusalFormat());
    updateGeometry();
    update();
}

QString ColoredMarkdownWidget::refusalText() const
{
    // Picks the notice from these translations through the widget's localization.
    return QVLocalizations::of(this).getVariableText({{"en", QStringLiteral("Picture not shown")},
                                                      {"ru", QStringLiteral("Изображение не показано")},
                                                      {"es", QStringLiteral("Imagen no mostrada")},
                                                      {"de", QStringLiteral("Bild nicht angezeigt")},
                                                      {"zh_Hans", QStringLiteral("图片未显示")},
                                                      {"pt", QStringLiteral("Imagem não exibida")}});
}

QTextCharFormat ColoredMarkdownWidget::refusalFormat() const
{
    QTextCharFormat f;
    // Notice in the text colour at 60% of its alpha, italic, at the body pixel size.
    QColor dim = m_color;
    dim.setAlphaF(m_color.alphaF() * 0.6);
    f.setForeground(dim);
    f.setFontItalic(true);
    f.setProperty(QTextFormat::FontPixelSize, qRound(m_fontSize));
    return f;
}

void ColoredMarkdownWidget::releasePictures()
{
    // Bytes go back before the list is cleared; m_pending is zeroed because old replies are
    // ignored by generation and will not count down.
    bounded_picture::releaseHeld(std::exchange(m_heldBytes, 0));
    m_pictures.clear();
    m_pending = 0;
    // The document keeps its resources until it is cleared.
    m_document.clear();
}

void ColoredMarkdownWidget::applyStyleSheet()
{
    // Quotes draw at 80% of the colour's alpha.
    QColor quote = m_color;
    quote.setAlphaF(m_color.alphaF() * 0.8);

    // Overrides the markdown's own sizes and colours fragment by fragment: headings 1 to 3 get 24,
    // 20 and 18 px and weight 700, other text the widget's size.
    for (QTextBlock block = m_document.begin(); block.isValid(); block = block.next()) {
        const QTextBlockFormat bf = block.blockFormat();
        const int heading = bf.headingLevel();
        const bool inQuote = bf.hasProperty(QTextFormat::BlockQuoteLevel)
                             && bf.intProperty(QTextFormat::BlockQuoteLevel) > 0;
        const bool codeBlock = bf.hasProperty(QTextFormat::BlockCodeFence)
                               || bf.hasProperty(QTextFormat::BlockCodeLanguage);
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            if (!fragment.isValid())
                continue;
            QTextCharFormat f = fragment.charFormat();
            // Relative and point sizes are cleared so only the pixel size set below applies.
            f.clearProperty(QTextFormat::FontSizeAdjustment);
            f.clearProperty(QTextFormat::FontPointSize);
            int px = qRound(m_fontSize);
            if (heading == 1)
                px = 24;
            else if (heading == 2)
                px = 20;
            else if (heading == 3)
                px = 18;
            f.setProperty(QTextFormat::FontPixelSize, px);
            if (heading >= 1 && heading <= 3)
                f.setFontWeight(700);
            else if (f.fontWeight() > QFont::Normal)
                f.setFontWeight(700); // strong
            // Inline code and code blocks both use the monospace family.
            if (f.fontFixedPitch() || codeBlock)
                f.setFontFamilies(QStringList{QStringLiteral("monospace")});
            f.setForeground(inQuote ? quote : m_color);
            if (f.isAnchor()) {
                f.setFontUnderline(true);
                f.setUnderlineColor(m_color);
            }
            QTextCursor c(&m_document);
            c.setPosition(fragment.position());
            c.setPosition(fragment.position() + fragment.length(), QTextCursor::KeepAnchor);
            c.setCharFormat(f);
        }
        // The list bullet takes the block's character colour.
        QTextCursor c(block);
        QTextCharFormat bcf = block.charFormat();
        bcf.setForeground(m_color);
        c.setBlockCharFormat(bcf);
    }
}

int ColoredMarkdownWidget::heightForWidth(int width) const
{
    // Lays the document out at the given width; the document is mutable, so this const call leaves
    // its text width changed.
    m_document.setTextWidth(width);
    return qCeil(m_document.size().height());
}

QSize ColoredMarkdownWidget::sizeHint() const
{
    // Width -1 lays out without wrapping, giving the ideal width; the height is then taken at the
    // current width once the widget has one.
    m_document.setTextWidth(-1);
    const QSizeF ideal = m_document.size();
    if (width() > 0)
        m_document.setTextWidth(width());
    return QSize(qCeil(ideal.width()), qCeil(m_document.size().height()));
}

QSize ColoredMarkdownWidget::minimumSizeHint() const
{
    // Zero wide, and as tall as the text needs at the current width, or at width 1 before layout.
    return QSize(0, heightForWidth(qMax(1, width())));
}

void ColoredMarkdownWidget::resizeEvent(QResizeEvent *)
{
    // Re-lays the text; the first non-zero width starts the decoding decodePictures held back.
    m_document.setTextWidth(width());
    if (m_decodeWhenSized)
        decodePictures();
}

void ColoredMarkdownWidget::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    // Set again before drawing because the size hints may have left another text width.
    m_document.setTextWidth(width());
    QAbstractTextDocumentLayout::PaintContext ctx;
    ctx.palette = palette();
    // Text that has no foreground of its own also draws in m_color.
    ctx.palette.setColor(QPalette::Text, m_color);
    ctx.clip = rect();
    m_document.documentLayout()->draw(&p, ctx);
}
