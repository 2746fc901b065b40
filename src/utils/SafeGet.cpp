/*
 * Logs a failed JSON read for the safeGet templates, with the tree's compact text, the error's
 * type name and its message.
 */
#include "utils/SafeGet.h"

#include "kit/Log.h"
#include "kit/TypeName.h"

namespace bw::utils::detail {

void logSafeGetFailure(const kit::Json& tree, const std::exception& e) {
    KIT_LOG_ERROR("Failed to read atribute in " << tree.compact() << ", exception type: " << kit::typeName(e)
                                                << ", what: " << e.what());
}

}  // namespace bw::utils::detail
