#pragma once
// One news card (350 x 400): picture, title and date, the start of the text
// and "Read"; a red frame while an item with its id is under the pointer.
#include "launcher/backend/schema/structs/news_struct.h"

#include <QWidget>

class QLabel;
class QVButtonWidget;
class QVNetworkImageView;

class NewsCard : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kWidth = 350;
    static constexpr int kHeight = 400;

    NewsCard(const NewsStruct &news, QWidget *parent = nullptr);

    const NewsStruct &news() const { return m_news; }
    // Texts that follow the language (the date and "Read").
    void refreshTexts();
    void setFramed(bool framed);
    bool isFramed() const { return m_framed; }

    QLabel *titleLabel() const { return m_title; }
    QLabel *dateLabel() const { return m_date; }
    QLabel *contentLabel() const { return m_content; }
    QVNetworkImageView *image() const { return m_image; }
    QVButtonWidget *readButton() const { return m_read; }

signals:
    void hovered(bool inside);
    void readRequested();

protected:
    void paintEvent(QPaintEvent *) override;
    void resizeEvent(QResizeEvent *) override;

private:
    NewsStruct m_news;
    bool m_framed = false;
    QVNetworkImageView *m_image = nullptr;
    QLabel *m_title;
    QLabel *m_date;
    QLabel *m_content;
    QVButtonWidget *m_read;
    QWidget *m_frame;
};
