/*
 * Keeps a row's position slider in step with playback and shows the row's state in its tool tip.
 * The row moves the handle through follow() and rewind(), with the slider's signals blocked so
 * that no seek is requested. The event filter records when the left button holds the handle so
 * that follow() leaves it alone. On release it sets the handle to the clicked spot, or emits
 * releasedOnValue() when that spot equals the current value. Waveform outlines are drawn only when
 * the slider is a WaveformSlider.
 */
#include "player/positionsliderview.h"

#include <algorithm>

#include <QAbstractSlider>
#include <QCoreApplication>
#include <QDebug>
#include <QMouseEvent>
#include <QSignalBlocker>
#include <QStyle>

#include "library/logcategories.h"
#include "library/sampletypes.h"
#include "player/decodedsample.h"
#include "player/pcmformat.h"
#include "player/waveformslider.h"

namespace {

QString typeName(int sampleType)
{
    switch (sampleType) {
    case Melody:
        return QStringLiteral("Melody");
    case Bass:
        return QStringLiteral("Beat/Bass");
    case Beat:
        return QStringLiteral("Beat/Effects");
    default:
        return QStringLiteral("unknown");
    }
}

} // namespace

PositionSliderView::PositionSliderView(QAbstractSlider *slider, QObject *parent)
    : QObject(parent)
    , positionSlider(slider)
{
    positionSlider->installEventFilter(this);
}

void PositionSliderView::follow(qint64 frame, qint64 frames)
{
    // frames == 0 would divide by zero below, and a handle the user holds must not jump under the
    // pointer.
    if (mouseOnSlider || positionSlider->isSliderDown() || frames == 0)
        return;
    const QSignalBlocker blocker(positionSlider);
    // A percent of the length: frame 44100 of 88200 gives 50, and a frame past the end is clamped
    // to 100.
    positionSlider->setValue(int(std::clamp<qint64>(frame, 0, frames) * 100 / frames));
}

void PositionSliderView::rewind()
{
    const QSignalBlocker blocker(positionSlider);
    positionSlider->setValue(0);
}

void PositionSliderView::showWaveform(const std::shared_ptr<const DecodedSample> &shown, int bpm)
{
    // Any other slider type shows no outline and is left untouched.
    auto *slider = qobject_cast<WaveformSlider *>(positionSlider);
    if (!slider)
        return;
    if (!shown || shown->frames() == 0) {
        slider->setWaveform(nullptr, 0.0);
        return;
    }
    // The bar's share of the original: at 120 BPM a bar lasts 2 s, so an 8 s original gives 0.25.
    const double bar = bpm > 0 ? 4 * 60.0 * PcmFormat::kRate / bpm / double(shown->original().frames()) : 0.0;
    slider->setWaveform(shown->peaks, bar);
}

// Translated under the row's name, where these texts' translations are kept.

void PositionSliderView::showPlaying(const QString &file, const QStringList &details)
{
    QString tip = QCoreApplication::translate("Player", "Playing: ") + file;
    for (const QString &line : details)
        tip += QLatin1Char('\n') + line;
    positionSlider->setToolTip(tip);
}

void PositionSliderView::showNoSamples()
{
    positionSlider->setToolTip(
        QCoreApplication::translate("Player", "No samples in library for this player"));
}

void PositionSliderView::showNoSamplesOfType(int sampleType)
{
    positionSlider->setToolTip(
        QCoreApplication::translate("Player", "No samples in the %1 library for this Genre")
            .arg(typeName(sampleType)));
}

void PositionSliderView::showStopped(const QString &file, const QString &reason, int tries)
{
    positionSlider->setToolTip(QCoreApplication::translate(
        "Player", "Stopped: %1 could not be played (%2); %3 tries in a row failed")
                                   .arg(file, reason)
                                   .arg(tries));
}

bool PositionSliderView::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != positionSlider)
        return false;
    // Only the left button owns the slider: a right press opens the context menu, which takes the
    // release, and the handle would stay the user's for good.
    const bool press = event->type() == QEvent::MouseButtonPress;
    if ((!press && event->type() != QEvent::MouseButtonRelease)
        || static_cast<QMouseEvent *>(event)->button() != Qt::LeftButton)
        return false;
    if (press) {
        mouseOnSlider = true;
    } else {
        qCDebug(lcPlayer) << "event Filter";
        mouseOnSlider = false;
        const auto *mouse = static_cast<QMouseEvent *>(event);
        // Maps the release's x to a value in the slider's own range, not inverted.
        const int value = QStyle::sliderValueFromPosition(positionSlider->minimum(),
            positionSlider->maximum(), int(mouse->position().x()), positionSlider->width(), false);
        // setValue() with an unchanged value emits nothing, so the seek is signalled here instead.
        if (value == positionSlider->value())
            emit releasedOnValue(value);
        else
            positionSlider->setValue(value);
    }
    // Never consumes the event, so the slider still handles its own press and release.
    return false;
}
