/*
 * Tears down the run's state in dependency order, and creates the engine only when first asked
 * for.
 */
#include "wizard/mdlGlobal.h"

mdlGlobal::~mdlGlobal()
{
    // The sets before their databases, the databases before the engine.
    rsPkgTest.reset();
    rsPkgCandidate.reset();
    rsNewQtmTest.reset();
    rsNewTest.reset();
    rsNewCandidate.reset();
    rsTransLog.reset();
    if (dbDistribute)
        dbDistribute->Close();
    dbDistribute.reset();
    if (dbLocal)
        dbLocal->Close();
    dbLocal.reset();
    // wsMain is not owned here; it is cleared before the engine goes.
    wsMain = nullptr;
    DBEngineInstance.reset();
    // The site lock is released only after every database is closed.
    siteLock.reset();
}

DBEngine& mdlGlobal::Engine()
{
    if (!DBEngineInstance)
        DBEngineInstance = std::make_unique<DBEngine>();
    return *DBEngineInstance;
}
