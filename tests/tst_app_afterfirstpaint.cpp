// Set-up left until the window's first picture is painted.
#include <QtTest>

#include <QWidget>

#include "app/afterfirstpaint.h"

class TestAppAfterFirstPaint : public QObject {
    Q_OBJECT

private slots:
    void jobsWaitForTheFirstPaint();
};

void TestAppAfterFirstPaint::jobsWaitForTheFirstPaint()
{
    QWidget window;
    auto *afterFirstPaint = new AfterFirstPaint(&window);
    QStringList ran;
    afterFirstPaint->add([&ran] { ran << QStringLiteral("first"); });
    afterFirstPaint->add([&ran] { ran << QStringLiteral("second"); });
    QCoreApplication::processEvents();
    QVERIFY(ran.isEmpty());

    window.show();
    QVERIFY(ran.isEmpty());
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QTRY_COMPARE(ran, (QStringList{QStringLiteral("first"), QStringLiteral("second")}));

    // Later jobs wait for a turn of the event loop too, never run inside add().
    afterFirstPaint->add([&ran] { ran << QStringLiteral("late"); });
    QCOMPARE(ran.size(), 2);
    QTRY_COMPARE(ran.size(), 3);
}

QTEST_MAIN(TestAppAfterFirstPaint)
#include "tst_app_afterfirstpaint.moc"
