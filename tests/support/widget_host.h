#pragma once
// A shown top-level window of a given size that holds one page or dialog
// filling it, for screen tests.
#include <QHBoxLayout>
#include <QWidget>
#include <QtTest>

namespace testsupport {

struct WidgetHost
{
    explicit WidgetHost(int width = 1440, int height = 900)
    {
        window.resize(width, height);
        layout = new QHBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
    }
    // Adds `widget`, shows the window and waits until it is exposed.
    template<class W>
    W *show(W *widget)
    {
        layout->addWidget(widget);
        window.show();
        if (!QTest::qWaitForWindowExposed(&window))
            qWarning("the test window was not exposed");
        return widget;
    }
    QWidget window;
    QHBoxLayout *layout;
};

} // namespace testsupport
