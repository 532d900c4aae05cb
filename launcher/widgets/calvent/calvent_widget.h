#pragma once
// The studio credit line: "Developed by" and the studio's address, which
// opens the studio's site in the browser.
#include "launcher/widgets/calvent/calvent_model.h"

#include <QWidget>
#include <memory>

class QLabel;
class QPushButton;

class CalventWidget : public QWidget
{
    Q_OBJECT
public:
    explicit CalventWidget(QWidget *parent = nullptr);
    ~CalventWidget() override;

    void refresh();
    // The studio's site; the Russian page is its root, every other language gets "/en".
    static QString studioSiteUrl();
    static QString studioPageFor(const QString &localeText);
    void openStudioSite();

    QLabel *creditLabel() const { return m_credit; }
    QPushButton *link() const { return m_link; }

private:
    std::shared_ptr<CalventModel> m_model;
    QLabel *m_credit;
    QPushButton *m_link;
};
