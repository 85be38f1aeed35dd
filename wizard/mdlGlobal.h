#pragma once

// The state of one run of the wizard: the engine, the open databases and
// recordsets, the high-water marks and the paths. The main window owns it
// for the program's life and hands it to the procedures that read or change
// it; everything lives until the window goes, and only dbDistribute is ever
// closed before. The members keep the names the wizard's documentation uses.

#include "engine/DaoEngine.h"
#include "platform/SiteLockFile.h"

#include <QString>
#include <cstdint>
#include <memory>

class mdlGlobal
{
public:
    mdlGlobal() = default;
    // Closes the databases and gives the site's lock up last.
    ~mdlGlobal();
    mdlGlobal(const mdlGlobal&) = delete;
    mdlGlobal& operator=(const mdlGlobal&) = delete;

    // The engine, created when first asked for.
    DBEngine& Engine();

    std::unique_ptr<DBEngine> DBEngineInstance; // created on first use
    Workspace* wsMain = nullptr;

    std::shared_ptr<Database> dbLocal;
    std::shared_ptr<Database> dbDistribute;

    std::shared_ptr<Recordset> rsTransLog;
    std::shared_ptr<Recordset> rsNewCandidate;
    std::shared_ptr<Recordset> rsNewTest;
    std::shared_ptr<Recordset> rsNewQtmTest;
    std::shared_ptr<Recordset> rsPkgCandidate;
    std::shared_ptr<Recordset> rsPkgTest;

    std::int32_t lngCandIdEnd = 0;
    std::int32_t lngTestIdEnd = 0;
    std::int32_t lngQtmIdEnd = 0;

    QString strLocalPath;
    QString strPackagePath;
    QString strTempPath;
    QString strPackageName;

    bool blnConfirmExit = false;

    // The lock that keeps other wizards off the site while this one runs.
    std::unique_ptr<SiteLockFile::Lock> siteLock;
};
