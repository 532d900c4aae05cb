#include "launcher/custom_code/widgets/colored_markdown_widget.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QPainter>
#include <QTextBlock>
#include <QTextCursor>

ColoredMarkdownWidget::ColoredMarkdownWidget(const QString &text, QColor color, double fontSize,
                                             QWidget *parent)
    : QWidget(parent), m_color(color), m_fontSize(fontSize)
{
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    m_document.setDocumentMargin(0);
    m_document.setUndoRedoEnabled(false);
    setText(text);
}

QVariant ColoredMarkdownWidget::OfflineDocument::loadResource(int, const QUrl &)
{
    return {};
}

void ColoredMarkdownWidget::setText(const QString &text)
{
    m_text = text;
    QFont base = QApplication::font();
    base.setPixelSize(qMax(1, qRound(m_fontSize)));
    m_document.setDefaultFont(base);
    m_document.setMarkdown(text, QTextDocument::MarkdownFeatures(QTextDocument::MarkdownDialectGitHub
                                                                 | QTextDocument::MarkdownNoHTML));
    dropImages();
    applyStyleSheet();
    updateGeometry();
    update();
}

void ColoredMarkdownWidget::dropImages()
{
    // The layout loads a picture by its bare path (QImage::load) when no
    // resource gives one, so the images themselves go, not only the loading.
    QList<QPair<int, int>> images;
    for (QTextBlock block = m_document.begin(); block.isValid(); block = block.next())
        for (auto it = block.begin(); !it.atEnd(); ++it)
            if (it.fragment().charFormat().isImageFormat())
                images.append({it.fragment().position(), it.fragment().length()});
    for (auto it = images.crbegin(); it != images.crend(); ++it) {
        QTextCursor c(&m_document);
        c.setPosition(it->first);
        c.setPosition(it->first + it->second, QTextCursor::KeepAnchor);
        c.removeSelectedText();
    }
}

void ColoredMarkdownWidget::applyStyleSheet()
{
    QColor quote = m_color;
    quote.setAlphaF(m_color.alphaF() * 0.8);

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
    m_document.setTextWidth(width);
    return qCeil(m_document.size().height());
}

QSize ColoredMarkdownWidget::sizeHint() const
{
    m_document.setTextWidth(-1);
    const QSizeF ideal = m_document.size();
    if (width() > 0)
        m_document.setTextWidth(width());
    return QSize(qCeil(ideal.width()), qCeil(m_document.size().height()));
}

QSize ColoredMarkdownWidget::minimumSizeHint() const
{
    return QSize(0, heightForWidth(qMax(1, width())));
}

void ColoredMarkdownWidget::resizeEvent(QResizeEvent *)
{
    m_document.setTextWidth(width());
}

void ColoredMarkdownWidget::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    m_document.setTextWidth(width());
    QAbstractTextDocumentLayout::PaintContext ctx;
    ctx.palette = palette();
    ctx.palette.setColor(QPalette::Text, m_color);
    ctx.clip = rect();
    m_document.documentLayout()->draw(&p, ctx);
}
