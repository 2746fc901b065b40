/*
 * Keeps the one installed painter in a function-local static shared pointer; setModelPainter
 * replaces it, and modelPainter hands out a raw pointer without taking a share of ownership.
 */
#include "model/ModelPainter.h"

#include "kit/ThreadCheck.h"

namespace bw {

namespace {
std::shared_ptr<ModelPainter>& installedPainter() {
    static std::shared_ptr<ModelPainter> painter;
    return painter;
}
}  // namespace

void setModelPainter(std::shared_ptr<ModelPainter> painter) {
    BW_ASSERT_MAIN_THREAD();
    installedPainter() = std::move(painter);
}

ModelPainter* modelPainter() {
    BW_ASSERT_MAIN_THREAD();
    return installedPainter().get();
}

}  // namespace bw
