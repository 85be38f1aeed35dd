#include "wizard/mdlGlobal.h"

namespace mdlGlobal {

DBEngine& Engine()
{
    if (!DBEngineInstance)
        DBEngineInstance = std::make_unique<DBEngine>();
    return *DBEngineInstance;
}

void Reset()
{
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
    wsMain = nullptr;
    DBEngineInstance.reset();
    lngCandIdEnd = lngTestIdEnd = lngQtmIdEnd = 0;
    strLocalPath.clear();
    strPackagePath.clear();
    strTempPath.clear();
    strPackageName.clear();
    blnConfirmExit = false;
    siteLock.reset();
}

} // namespace mdlGlobal
