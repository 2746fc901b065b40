/*
 * Fills the four static Developer switches from the optional developer file; without the file they
 * keep their defaults of false.
 */
#include "core/Developer.h"

#include <filesystem>

#include "core/Globals.h"
#include "kit/Errors.h"
#include "kit/Files.h"
#include "kit/Json.h"
#include "kit/Log.h"
#include "kit/TypeName.h"
#include "utils/SafeGet.h"

namespace bw {

void Developer::loadDeveloperConfig() {
    const std::filesystem::path path = globAppDataDir / "developer.cfg";
    std::error_code ec;
    // An error while checking counts as no file, since exists then returns false, so start-up
    // never stops here.
    if (!std::filesystem::exists(path, ec)) return;

    KIT_LOG_INFO("DEVELOPER.CFG EXISTS");
    try {
        // The whole file is parsed before any switch is assigned, so a parse failure changes none
        // of them.
        const kit::Json config = kit::Json::parse(kit::readFile(path));
        debugExport = utils::safeGet(config, "debugExport", false);
        advancedKxConfig = utils::safeGet(config, "advancedKxConfig", false);
        firmwareFromFile = utils::safeGet(config, "firmwareFromFile", false);
        debugDisplayFps = utils::safeGet(config, "debugDisplayFps", false);
    } catch (const std::exception& e) {
        KIT_LOG_ERROR("Failed to load developer settings."
                      << ", exception type: " << kit::typeName(e) << ", what: " << e.what());
    }
}

}  // namespace bw
