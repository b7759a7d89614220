/*
 * Publishes the deck on D-Bus as an MPRIS player. The two adaptors made in the constructor export
 * the root and player interfaces through this object. registerOn claims the object path first and
 * then the service name, and on failure it releases the path again. update compares each new state
 * with the last one and sends one PropertiesChanged signal naming only the status, volume or
 * metadata that differ.
 */
#include "controls/mprisservice.h"

#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QFileInfo>
#include <QStringList>
#include <QUrl>

#include "controls/controlslog.h"
#include "controls/mprisadaptors.h"

bool MprisState::operator==(const MprisState &other) const
{
    // The volumes are offset by 1.0 because qFuzzyCompare never matches a value against exactly
    // zero. Rows must match file and BPM in the same order.
    if (status != other.status || !qFuzzyCompare(volume + 1.0, other.volume + 1.0) || rows.size() != other.rows.size())
        return false;
    for (qsizetype i = 0; i < rows.size(); ++i) {
        if (rows[i].file != other.rows[i].file || rows[i].bpm != other.rows[i].bpm)
            return false;
    }
    return true;
}

MprisService::MprisService(Actions actions, QObject *parent)
    : QObject(parent)
    , actions(std::move(actions))
{
    new MprisRootAdaptor(this);
    new MprisPlayerAdaptor(this);
}

MprisService::~MprisService()
{
    // The bus is set only after both registrations succeed, so only what registerOn claimed is
    // released here.
    if (bus) {
        bus->unregisterObject(QLatin1String(kObjectPath));
        bus->unregisterService(QLatin1String(kServiceName));
    }
}

bool MprisService::registerOn(QDBusConnection connection)
{
    if (!connection.isConnected())
        return false;
    if (!connection.registerObject(QLatin1String(kObjectPath), this, QDBusConnection::ExportAdaptors)) {
        qCDebug(lcControls) << "MPRIS: the object path is taken";
        return false;
    }
    if (!connection.registerService(QLatin1String(kServiceName))) {
        // A second Sampora: the first one keeps the media keys.
        qCDebug(lcControls) << "MPRIS: the name is taken:" << connection.lastError().message();
        // The path is freed again so that a failed registration leaves nothing on the bus.
        connection.unregisterObject(QLatin1String(kObjectPath));
        return false;
    }
    bus = connection;
    return true;
}

QString MprisService::statusText(MprisState::Status status)
{
    switch (status) {
    case MprisState::Playing:
        return QStringLiteral("Playing");
    case MprisState::Paused:
        return QStringLiteral("Paused");
    case MprisState::Stopped:
        // Stopped falls through to the return after the switch, so any other value also reads
        // Stopped.
        break;
    }
    return QStringLiteral("Stopped");
}

QVariantMap MprisService::metadata(const MprisState &state)
{
    QVariantMap map;
    if (state.rows.isEmpty()) {
        // With no rows, the metadata holds only the NoTrack id that MPRIS uses for nothing
        // playing.
        map.insert(QStringLiteral("mpris:trackid"), QVariant::fromValue(QDBusObjectPath("/org/mpris/MediaPlayer2/TrackList/NoTrack")));
        return map;
    }
    // One entry for the deck: a sound menu shows one title, and every row's sample is part of
    // what is heard. The first row with a BPM gives the tempo.
    QStringList titles;
    int bpm = -1;
    for (const MprisState::Row &row : state.rows) {
        // The file suffix is dropped, e.g. rows kick.wav and bass loop.wav give the title "kick +
        // bass loop".
        titles << QFileInfo(row.file).completeBaseName();
        if (bpm < 0 && row.bpm > 0)
            bpm = row.bpm;
    }
    map.insert(QStringLiteral("mpris:trackid"), QVariant::fromValue(QDBusObjectPath("/app/sampora/Sampora/deck")));
    map.insert(QStringLiteral("xesam:title"), titles.join(QStringLiteral(" + ")));
    map.insert(QStringLiteral("xesam:url"), QUrl::fromLocalFile(state.rows.first().file).toString());
    if (bpm > 0)
        map.insert(QStringLiteral("xesam:audioBPM"), bpm);
    return map;
}

void MprisService::update(const MprisState &state)
{
    // The fuzzy volume comparison means a change too small to register sends nothing.
    if (state == current)
        return;
    QVariantMap changed;
    if (state.status != current.status)
        changed.insert(QStringLiteral("PlaybackStatus"), statusText(state.status));
    if (!qFuzzyCompare(state.volume + 1.0, current.volume + 1.0))
        changed.insert(QStringLiteral("Volume"), state.volume);
    const QVariantMap oldMetadata = metadata(current);
    const QVariantMap newMetadata = metadata(state);
    // The built maps are compared, not the rows. A BPM change in a row after the first one with a
    // BPM leaves the metadata as it was, so no Metadata entry is sent.
    if (oldMetadata != newMetadata)
        changed.insert(QStringLiteral("Metadata"), newMetadata);
    // The new state is kept even without a bus, so later updates compare against the deck's latest
    // state.
    current = state;
    if (!bus || changed.isEmpty())
        return;
    QDBusMessage signal = QDBusMessage::createSignal(QLatin1String(kObjectPath),
                                                     QStringLiteral("org.freedesktop.DBus.Properties"),
                                                     QStringLiteral("PropertiesChanged"));
    // All changed values travel in the signal itself, so the list of invalidated properties is
    // left empty.
    signal << QStringLiteral("org.mpris.MediaPlayer2.Player") << changed << QStringList();
    bus->send(signal);
}
