#pragma once

#include <memory>

#include <QObject>
#include <QString>

class QAbstractSlider;
struct DecodedSample;

// What a row shows on its position slider: where the heard sample stands, its outline with bar
// lines (on a WaveformSlider), and in the tool tip what plays or why nothing does. The left
// button hands the handle to the user: while it is down the row leaves the handle alone, and the
// seek follows the release.
class PositionSliderView : public QObject {
    Q_OBJECT

public:
    explicit PositionSliderView(QAbstractSlider *slider, QObject *parent = nullptr);

    QAbstractSlider *slider() const { return positionSlider; }
    bool heldByUser() const { return mouseOnSlider; }

    // The handle at the given frame of a sample this long, unless the user holds it.
    void follow(qint64 frame, qint64 frames);
    // Back to the start without asking for a seek.
    void rewind();
    // The sample's outline, bar lines every 4 beats of its own BPM (none when bpm is 0) from its
    // first frame; a null or empty sample shows none.
    void showWaveform(const std::shared_ptr<const DecodedSample> &shown, int bpm);

    void showPlaying(const QString &file, const QStringList &details = {});
    void showNoSamples();
    void showNoSamplesOfType(int sampleType);
    void showStopped(const QString &file, const QString &reason, int tries);

signals:
    // Released at the handle's own value: the slider reports no change, yet the user asked for a
    // seek there.
    void releasedOnValue(int value);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QAbstractSlider *positionSlider = nullptr;
    bool mouseOnSlider = false;
};
