#include "model/ModelPainter.h"

namespace bw {

namespace {
std::shared_ptr<ModelPainter>& installedPainter() {
    static std::shared_ptr<ModelPainter> painter;
    return painter;
}
}  // namespace

void setModelPainter(std::shared_ptr<ModelPainter> painter) {
    installedPainter() = std::move(painter);
}

ModelPainter* modelPainter() {
    return installedPainter().get();
}

}  // namespace bw
