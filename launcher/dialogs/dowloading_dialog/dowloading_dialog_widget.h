#pragma once
// The download panel at the bottom of the side rail: which version downloads
// and how large it is, the download view with Pause and Retry, a close button;
// after a complete download it opens the version sync dialog on the version
// (once no other dialog is open).
#include "qv_commons/quorvin_animations.h"

#include <QWidget>
#include <memory>

class DownloadingFilesWidget;
class DowloadingDialogModel;
class QLabel;
class PulsingRainbowFrame;

class DowloadingDialogWidget : public QWidget
{
    Q_OBJECT
public:
    explicit DowloadingDialogWidget(QWidget *parent = nullptr);
    ~DowloadingDialogWidget() override;

    void refresh();

    const std::shared_ptr<DowloadingDialogModel> &model() const { return m_model; }
    QLabel *versionLabel() const { return m_version; }
    QLabel *sizeLabel() const { return m_size; }
    DownloadingFilesWidget *downloadView() const { return m_downloadView; }
    QWidget *closeButtonBox() const { return m_closeBox; }
    PulsingRainbowFrame *rainbowFrame() const { return m_rainbow; }

    // The close button's action: drops the panel, the download goes on.
    void closePanel();
    // The download view's completion handler.
    void onDownloadFinished(bool success);

protected:
    void paintEvent(QPaintEvent *) override;

private:
    std::shared_ptr<DowloadingDialogModel> m_model;
    AnimationsMap m_animationsMap;
    QLabel *m_version;
    QLabel *m_size;
    QWidget *m_closeBox;
    QWidget *m_body;
    PulsingRainbowFrame *m_rainbow;
    DownloadingFilesWidget *m_downloadView;
};
