#pragma once

#include <functional>
#include <queue>

#include <QObject>

class QWidget;

// Runs set-up that the window's first picture does not need once that picture is painted: one
// job per turn of the event loop, in the order added, so that input arriving meanwhile is
// handled between them. A job added after the first paint waits for its turn all the same.
// A window never painted never runs them: whatever they set up must also be made on demand.
class AfterFirstPaint : public QObject {
    Q_OBJECT

public:
    // Watches window, which also owns this object.
    explicit AfterFirstPaint(QWidget *window);

    void add(std::function<void()> job);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void runNext();
    void scheduleNext();

    std::queue<std::function<void()>> m_jobs;
    bool m_painted = false;
    bool m_scheduled = false;
};
