// Learning the extension's actions, conditions and expressions from the library itself: counts
// from the run-information record, parameter codes and flags from the info exports, action and
// condition names from the menus, expression names from the expression titles.
#pragma once

#include "hostsim/script/catalog.h"
#include "hostsim/runtime/extension_api.h"

namespace HostSim {

// Asks the library (initialised, with `mv`) for everything the catalog holds. An entry whose
// info export answers null, or claims more than 16 parameters, is kept without information
// (`hasInfo` false) so that scripts naming it get a clear error.
Catalog ReadCatalog(const ExtensionApi& api, mV* mv, const RunObjectInfos& infos);

}  // namespace HostSim
