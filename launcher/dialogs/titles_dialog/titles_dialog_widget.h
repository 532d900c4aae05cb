#pragma once
// The hidden credits screen: a box of up to 900 x 900 holding the 800 x 800
// panel of the credits crawl and its close button, the only way out.
#include <QWidget>
#include <memory>

class TitlesDialogModel;
class TitlesWidget;

class TitlesDialogWidget : public QWidget
{
    Q_OBJECT
public:
    explicit TitlesDialogWidget(QWidget *parent = nullptr);
    ~TitlesDialogWidget() override;

    TitlesWidget *crawl() const { return m_crawl; }
    QWidget *closeBox() const { return m_closeBox; }
    // The portraits the venue lists, or the shipped abstract avatars.
    static QStringList portraitList();
    // The studio line in the language in force.
    static QString studioLine(const QWidget *context);

protected:
    void resizeEvent(QResizeEvent *) override;

private:
    std::shared_ptr<TitlesDialogModel> m_model;
    TitlesWidget *m_crawl = nullptr;
    QWidget *m_closeBox = nullptr;
};
