#pragma once
// An image button bound to an owner's int: it shows the picture at the int's index, and a press
// steps the int to the next index, from the last back to 0. The int belongs to the owner, who
// outlives the switch and keeps it within the pictures' indexes; an index out of range shows
// nothing, and the next press brings it back into range. Main thread only.

#include "ui/ImgButton.h"

#include <vector>

namespace bw {

class ImgSwitch : public ImgButton {
public:
    ImgSwitch(const kit::Rect* parentRect, const kit::Rect* clipRect, int* value,
              std::vector<DrawableRef> images, kit::vec2 offset, const ButtonOptions& options);
    ~ImgSwitch() override = default;

    void draw() override;

    // The value after v for n pictures: (v + 1) modulo n, always within 0 .. n − 1 (0 for no pictures).
    static int nextValue(int v, int n);

private:
    int* value;
    std::vector<DrawableRef> images;
};

}  // namespace bw
