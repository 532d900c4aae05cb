// The versions page and what it is built from: the wrapping card rows.
#include "launcher/widgets/flow_layout/flow_layout.h"

#include <QtTest>

class TestVersionsPage : public QObject
{
    Q_OBJECT

private slots:
    void flowRowsWrap_data();
    void flowRowsWrap();
};

void TestVersionsPage::flowRowsWrap_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<QList<QPoint>>("places");
    QTest::addColumn<int>("height");
    // Three cards of 375 x 302 and a hidden one between the first two.
    QTest::newRow("two fit exactly") << 774 << QList<QPoint>{{0, 0}, {399, 0}, {0, 326}} << 628;
    QTest::newRow("one short of two") << 773 << QList<QPoint>{{0, 0}, {0, 326}, {0, 652}} << 954;
    QTest::newRow("all in a row") << 2000 << QList<QPoint>{{0, 0}, {399, 0}, {798, 0}} << 302;
    QTest::newRow("narrower than a card") << 100 << QList<QPoint>{{0, 0}, {0, 326}, {0, 652}} << 954;
}

void TestVersionsPage::flowRowsWrap()
{
    QFETCH(int, width);
    QFETCH(QList<QPoint>, places);
    QFETCH(int, height);
    QWidget host;
    auto *flow = new FlowLayout(&host);
    QList<QWidget *> cards;
    for (int i = 0; i < 4; ++i) {
        auto *card = new QWidget(&host);
        card->setFixedSize(375, 302);
        flow->addWidget(card);
        cards << card;
    }
    cards[1]->hide();
    cards.removeAt(1);
    QCOMPARE(flow->heightForWidth(width), height);
    flow->setGeometry(QRect(0, 0, width, height));
    for (int i = 0; i < cards.size(); ++i)
        QCOMPARE(cards[i]->pos(), places[i]);

    flow->clear();
    QCOMPARE(flow->count(), 0);
    QCOMPARE(flow->heightForWidth(width), 0);
}

QTEST_MAIN(TestVersionsPage)
#include "test_versions_page.moc"
