#pragma once

// Module-level state of one run of the wizard: the engine, the open
// databases and recordsets, the high-water marks and the paths. Everything
// lives from start-up until the process ends; only dbDistribute is ever
// closed.

#include "engine/DaoEngine.h"
#include "platform/SiteLockFile.h"

#include <QString>
#include <cstdint>
#include <memory>

namespace mdlGlobal {

inline std::unique_ptr<DBEngine> DBEngineInstance; // created on first use
inline Workspace* wsMain = nullptr;

inline std::shared_ptr<Database> dbLocal;
inline std::shared_ptr<Database> dbDistribute;

inline std::shared_ptr<Recordset> rsTransLog;
inline std::shared_ptr<Recordset> rsNewCandidate;
inline std::shared_ptr<Recordset> rsNewTest;
inline std::shared_ptr<Recordset> rsNewQtmTest;
inline std::shared_ptr<Recordset> rsPkgCandidate;
inline std::shared_ptr<Recordset> rsPkgTest;

inline std::int32_t lngCandIdEnd = 0;
inline std::int32_t lngTestIdEnd = 0;
inline std::int32_t lngQtmIdEnd = 0;

inline QString strLocalPath;
inline QString strPackagePath;
inline QString strTempPath;
inline QString strPackageName;

inline bool blnConfirmExit = false;

// The lock that keeps other wizards off the site while this one runs.
inline std::unique_ptr<SiteLockFile::Lock> siteLock;

// The engine, created when first asked for.
DBEngine& Engine();

// Back to the state before start-up (tests run several starts in one process).
void Reset();

} // namespace mdlGlobal
