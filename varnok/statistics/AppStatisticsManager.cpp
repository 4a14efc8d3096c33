#include "AppStatisticsManager.h"

AppStatisticsManager& AppStatisticsManager::shared()
{
    static AppStatisticsManager manager;
    return manager;
}

void AppStatisticsManager::recordNewCopy(const DeckItem&)
{
    ++m_copies;
}

void AppStatisticsManager::recordNewPaste()
{
    ++m_pastes;
}

void AppStatisticsManager::seedFromExistingDatabase(const DeckItemList&) {}
