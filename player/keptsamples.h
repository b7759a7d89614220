#pragma once

#include <memory>

#include <QList>
#include <QPair>
#include <QString>

struct DecodedSample;

// Every sample a row's stream may still hold, with the stream's number for it: the read side
// must never drop the last reference (it would free memory on libvlc's thread). Only the latest
// few are kept; lookups find the latest match.
class KeptSamples {
public:
    using Sample = std::shared_ptr<const DecodedSample>;

    void keep(const Sample &sample, quint64 token);
    Sample byToken(quint64 token) const;
    Sample byAddress(const DecodedSample *sample) const;
    // Paths compare in the system's native separators.
    Sample byFile(const QString &file) const;

private:
    QList<QPair<quint64, Sample>> kept;
};
