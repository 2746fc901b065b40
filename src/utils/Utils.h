#pragma once
// All free helpers of bw::utils in one include.

#include "utils/ColorUtils.h"
#include "utils/ExtendedMouseEvent.h"
#include "utils/FileUtils.h"
#include "utils/Geometry.h"
#include "utils/Hsluv.h"
#include "utils/ImageUtils.h"
#include "utils/NumberUtils.h"
#include "utils/TextUtils.h"
#include "utils/TimeUtils.h"
