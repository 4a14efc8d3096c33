#pragma once

#include "model/DeckItem.h"

#include <QObject>

// Local usage figures. The counters arrive with the persistent store; until then the calls are accepted
// and counted in memory only.
class AppStatisticsManager : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    static AppStatisticsManager& shared();

    void recordNewCopy(const DeckItem& item);
    void recordNewPaste();
    void seedFromExistingDatabase(const DeckItemList& items);

    qint64 copiesThisRun() const { return m_copies; }
    qint64 pastesThisRun() const { return m_pastes; }

private:
    qint64 m_copies = 0;
    qint64 m_pastes = 0;
};
