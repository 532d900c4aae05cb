#pragma once
// Shown when the browser cannot open the item it was asked for: the error
// text and up to two tiles that open the support line in WhatsApp or Telegram.
#include <QWidget>
#include <functional>
#include <memory>

namespace knowledge_base_oijrvm {

class KBErrorDialogModel;

class KBErrorDialogWidget : public QWidget
{
    Q_OBJECT
public:
    explicit KBErrorDialogWidget(const QString &errorText, QWidget *parent = nullptr);
    ~KBErrorDialogWidget() override;

    // The address each tile opens, as the current language picks it; "" for
    // none, and then the tile is not shown.
    static QString whatsAppAddress();
    static QString telegramAddress();

protected:
    void paintEvent(QPaintEvent *) override;

private:
    QWidget *makeTile(const QString &name, char32_t logo, const QColor &logoColor, const QString &captionKey,
                      const QString &animation, std::function<QString()> address);

    std::shared_ptr<KBErrorDialogModel> m_model;
};

// Shows the dialog (400 x 400) over `context`, as a library dialog; `done`
// runs once after it closed. Gives the dialog, or none when it is not shown.
QWidget *showKBErrorDialog(QWidget *context, const QString &errorText, std::function<void()> done = {});

} // namespace knowledge_base_oijrvm
