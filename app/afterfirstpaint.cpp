/*
 * Jobs wait in the queue until the watched window's first Paint event sets m_painted and removes
 * the filter. From then on scheduleNext keeps at most one zero-delay timer pending, and each
 * runNext pops and runs one job before scheduling the next.
 */
#include "app/afterfirstpaint.h"

#include <utility>

#include <QEvent>
#include <QTimer>
#include <QWidget>

AfterFirstPaint::AfterFirstPaint(QWidget *window)
    : QObject(window)
{
    window->installEventFilter(this);
}

void AfterFirstPaint::add(std::function<void()> job)
{
    m_jobs.push(std::move(job));
    scheduleNext();
}

bool AfterFirstPaint::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::Paint && !m_painted) {
        m_painted = true;
        watched->removeEventFilter(this);
        scheduleNext();
    }
    return QObject::eventFilter(watched, event);
}

void AfterFirstPaint::scheduleNext()
{
    if (!m_painted || m_scheduled || m_jobs.empty())
        return;
    m_scheduled = true;
    QTimer::singleShot(0, this, &AfterFirstPaint::runNext);
}

void AfterFirstPaint::runNext()
{
    // Cleared before the job runs, so an add() called from inside that job can schedule the next
    // turn itself.
    m_scheduled = false;
    if (m_jobs.empty())
        return;
    const std::function<void()> job = std::move(m_jobs.front());
    m_jobs.pop();
    job();
    scheduleNext();
}
