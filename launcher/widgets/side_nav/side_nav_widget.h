#pragma once
// The fixed left rail of every main page: the launcher's identity, the zone,
// the version panel, the six navigation entries with the versions badge, and
// the download panel while a version downloads. It follows QVAppState and
// navigates by route name only.
#include <QPointer>
#include <QWidget>
#include <memory>

class QLabel;
class QVIconWidget;
class SideNavEntry;
class SideNavModel;
class VersionWidgetWidget;

class SideNavWidget : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kWidth = 300;

    explicit SideNavWidget(int selectedIndex, QWidget *parent = nullptr);
    ~SideNavWidget() override;

    void refresh();

    int selectedIndex() const { return m_selectedIndex; }
    const std::shared_ptr<SideNavModel> &model() const { return m_model; }

    // The header and entries (hidden below the responsive width).
    QWidget *content() const { return m_content; }
    QLabel *titleLabel() const { return m_title; }
    QLabel *versionChip() const { return m_chip; }
    QLabel *zoneLabel() const { return m_zoneText; }
    QVIconWidget *zoneWarningIcon() const { return m_zoneIcon; }
    VersionWidgetWidget *versionPanel() const { return m_versionPanel; }
    QList<SideNavEntry *> entries() const { return m_entries; }
    SideNavEntry *entry(int number) const;
    // The 320-high box of the download panel; null while nothing downloads.
    QWidget *downloadPanelBox() const { return m_downloadBox; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *) override;
    void resizeEvent(QResizeEvent *) override;
    void showEvent(QShowEvent *) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void buildContent();
    void refreshZoneLine();
    void refreshDownloadPanel();
    void placeDownloadPanel();

    int m_selectedIndex;
    std::shared_ptr<SideNavModel> m_model;
    QWidget *m_content = nullptr;
    QLabel *m_title = nullptr;
    QLabel *m_chip = nullptr;
    QVIconWidget *m_zoneIcon = nullptr;
    QLabel *m_zoneText = nullptr;
    VersionWidgetWidget *m_versionPanel = nullptr;
    QList<SideNavEntry *> m_entries;
    QPointer<QWidget> m_downloadBox;
    QPointer<QWidget> m_watchedWindow;
};
