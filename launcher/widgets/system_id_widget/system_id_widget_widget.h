#pragma once
// The System ID panel: shows this PC's raw stable identifier (the one the
// pairing sends) and copies it to the clipboard. It closes its own dialog.
#include <QPointer>
#include <QWidget>
#include <memory>

class AutoSizeText;
class LoadingIndicator;
class QLabel;
class QVButtonWidget;
class SystemIDWidgetModel;

class SystemIDWidgetWidget : public QWidget
{
    Q_OBJECT
public:
    explicit SystemIDWidgetWidget(QWidget *parent = nullptr);
    ~SystemIDWidgetWidget() override;

    void refresh();

    SystemIDWidgetModel *model() const { return m_model.get(); }
    QLabel *titleLabel() const { return m_title; }
    AutoSizeText *identifierText() const { return m_identifier; }
    QVButtonWidget *copyButton() const { return m_copyButton; }
    LoadingIndicator *spinner() const { return m_spinner; }
    QWidget *closeButtonBox() const { return m_closeBox; }

    // What the Copy button does; nothing without an identifier.
    void copyIdentifier();
    // Closes the dialog that holds the panel (or the panel when it stands alone).
    void closePanel();

signals:
    void closeRequested();

protected:
    void paintEvent(QPaintEvent *) override;
    void resizeEvent(QResizeEvent *) override;

private:
    void readIdentifier();

    std::shared_ptr<SystemIDWidgetModel> m_model;
    QLabel *m_title;
    AutoSizeText *m_identifier;
    QVButtonWidget *m_copyButton;
    LoadingIndicator *m_spinner;
    QWidget *m_closeBox;
};
