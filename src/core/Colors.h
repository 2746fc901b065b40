#pragma once
// The interface palette. Every fixed colour of the program is one of these names; option records copy
// them as their defaults. A constant defined from another one is placed after it, so within this
// header its source is always initialised first. Constants with equal values (COLOR_INFO and
// COLOR_CYAN, for instance) are kept apart on purpose: each may change without the other.

#include "kit/Types.h"

namespace bw {

// Basic colours; the colour history starts with twelve of them.
inline const kit::Color COLOR_BLACK{0.0f, 0.0f, 0.0f};
inline const kit::Color COLOR_WHITE{1.0f, 1.0f, 1.0f};
inline const kit::Color COLOR_RED{1.0f, 0.0f, 0.0f};
inline const kit::Color COLOR_ORANGE{1.0f, 0.5f, 0.0f};
inline const kit::Color COLOR_YELLOW{1.0f, 1.0f, 0.0f};
inline const kit::Color COLOR_GREEN{0.0f, 1.0f, 0.0f};
inline const kit::Color COLOR_SPRING_GREEN{0.0f, 1.0f, 0.5f};
inline const kit::Color COLOR_CYAN{0.0f, 1.0f, 1.0f};
inline const kit::Color COLOR_AZURE{0.0f, 0.5f, 1.0f};
inline const kit::Color COLOR_BLUE{0.0f, 0.0f, 1.0f};
inline const kit::Color COLOR_VIOLET{0.5f, 0.0f, 1.0f};
inline const kit::Color COLOR_MAGENTA{1.0f, 0.0f, 1.0f};
inline const kit::Color COLOR_ROSE{1.0f, 0.0f, 0.5f};
inline const kit::Color COLOR_LIGHT_GREY{0.75f, 0.75f, 0.75f};
inline const kit::ColorA COLOR_TRANSPARENT{0.0f, 0.0f, 0.0f, 0.0f};
inline const kit::ColorA COLOR_CLEAR{COLOR_TRANSPARENT};

// Interface greys and accents.
inline const kit::Color COLOR_BACKGROUND{0.08f, 0.08f, 0.08f};
inline const kit::Color COLOR_BACKGROUND_LIGHT{0.12f, 0.12f, 0.12f};
inline const kit::Color COLOR_PANEL{0.159f, 0.159f, 0.159f};
inline const kit::Color COLOR_PANEL_LIGHT{0.2421f, 0.2421f, 0.2578f};
inline const kit::Color COLOR_TEXT_DIM{0.442f, 0.442f, 0.458f};
inline const kit::Color COLOR_ACCENT{0.0f, 0.4765f, 0.7968f};
inline const kit::Color COLOR_ACCENT_DARK{0.0f, 0.27f, 0.4968f};
inline const kit::Color COLOR_ACCENT_LIGHT{0.0784f, 0.5882f, 0.8745f};
inline const kit::Color COLOR_HIGHLIGHT{1.0f, 0.0f, 0.8f};
inline const kit::Color COLOR_HIGHLIGHT_LIGHT{1.0f, 0.2f, 1.0f};
inline const kit::Color COLOR_DISABLED{0.3f, 0.3f, 0.3f};
inline const kit::Color COLOR_TOGGLE_ON{0.074f, 0.549f, 0.87f};
inline const kit::Color COLOR_TOGGLE_ON_LIGHT{0.274f, 0.749f, 1.0f};
inline const kit::Color COLOR_SATURATED_RED{1.0f, 0.0f, 0.0f};

// Status, markers and overlays.
inline const kit::Color COLOR_OK{0.0f, 1.0f, 0.0f};
inline const kit::Color COLOR_WARNING{1.0f, 0.752f, 0.0f};
inline const kit::Color COLOR_INFO{0.0f, 1.0f, 1.0f};
inline const kit::ColorA COLOR_INDICATOR{COLOR_TEXT_DIM, 1.0f};
inline const kit::Color COLOR_MARKER{1.0f, 1.0f, 0.2f};
inline const kit::Color COLOR_MARKER_LIGHT{1.0f, 1.0f, 0.666f};
inline const kit::ColorA COLOR_DIM{0.0f, 0.0f, 0.0f, 0.5f};
// Highlights sent to the time ruler by the moving, resizing and snapping tools.
inline const kit::ColorA COLOR_RULER_HIGHLIGHT{COLOR_WHITE, 0.3f};
inline const kit::ColorA COLOR_RULER_SHIFT{1.0f, 0.7f, 0.1f, 0.6f};
inline const kit::ColorA COLOR_SNAP_HIGHLIGHT{COLOR_HIGHLIGHT, 0.5f};
inline const kit::ColorA COLOR_RULER_NONE{COLOR_WHITE, 0.0f};  // fully transparent: no highlight
inline const kit::Color COLOR_SELECTION_FRAME{COLOR_ACCENT};
inline const kit::ColorA COLOR_SELECTION_FILL{COLOR_SELECTION_FRAME, 0.3f};

// Menus, dialogs and lists.
inline const kit::Color COLOR_MENU{0.1f, 0.1f, 0.1f};
inline const kit::ColorA COLOR_MENU_SHADOW{0.0f, 0.0f, 0.0f, 0.2f};
inline const kit::Color COLOR_MENU_LINE{0.2f, 0.2f, 0.2f};
inline const kit::Color COLOR_MENU_SEPARATOR{COLOR_MENU_LINE};
inline const kit::Color COLOR_TOOLBAR_ITEM{COLOR_MENU};
inline const kit::Color COLOR_MENU_ITEM_HIGHLIGHT{COLOR_ACCENT};
inline const kit::Color COLOR_SUBMENU_ITEM_HIGHLIGHT{COLOR_ACCENT};
inline const kit::Color COLOR_SUBMENU_ARROW{COLOR_TEXT_DIM};
inline const kit::Color COLOR_SUBMENU_ARROW_HOVER{COLOR_WHITE};
inline const kit::Color COLOR_DIALOG{0.22f, 0.22f, 0.22f};
inline const kit::Color COLOR_DIALOG_LIGHT{0.44f, 0.44f, 0.44f};
inline const kit::Color COLOR_DIALOG_LIGHTER{0.66f, 0.66f, 0.66f};
inline const kit::Color COLOR_DIALOG_SCROLLBAR{0.345f, 0.345f, 0.345f};
inline const kit::Color COLOR_SERVICE_FILTER{0.355f, 0.355f, 0.355f};
inline const kit::Color COLOR_SERVICE_LINE_DIM{0.44f, 0.44f, 0.44f};
inline const kit::Color COLOR_SERVICE_LIST_A{0.21f, 0.21f, 0.222f};
inline const kit::Color COLOR_SERVICE_LIST_B{0.187f, 0.187f, 0.199f};

// Timeline, track rows, music row, banks and element defaults.
inline const kit::Color COLOR_TRACK_AREA{0.06f, 0.06f, 0.06f};
inline const kit::Color COLOR_ROW_DARK{0.11f, 0.11f, 0.11f};
inline const kit::Color COLOR_ROW_LIGHT{0.14f, 0.14f, 0.14f};
inline const kit::Color COLOR_TRACK_ROW_EVEN{COLOR_ROW_DARK};  // rows 0, 2, 4, ...
inline const kit::Color COLOR_TRACK_ROW_ODD{COLOR_ROW_LIGHT};
inline const kit::Color COLOR_WAVEFORM{0.1f, 0.662f, 0.557f};
inline const kit::Color COLOR_WAVEFORM_ACTIVE{0.13f, 0.84f, 0.7f};
inline const kit::Color COLOR_MUSIC_BACKGROUND{0.066f, 0.152f, 0.136f};
inline const kit::Color COLOR_BANK_1{1.0f, 0.0f, 0.71f};
inline const kit::Color COLOR_BANK_2{0.0f, 0.63f, 1.0f};
inline const kit::Color COLOR_BANK_3{0.1f, 0.9f, 0.11f};
inline const kit::Color COLOR_BANK_4{1.0f, 0.36f, 0.0f};
inline const kit::Color COLOR_ELEMENT_DEFAULT{0.0f, 0.67f, 1.0f};
inline const kit::Color COLOR_GRADIENT_END_DEFAULT{1.0f, 0.0f, 0.57f};

// Track header shades by prop family: current group, selected group, hovered header. A header with
// none of the three states uses COLOR_PANEL_LIGHT.
inline const kit::Color COLOR_TRACK_IMAGE_CURRENT{0.0f, 0.4f, 0.67f};
inline const kit::Color COLOR_TRACK_IMAGE_SELECTED{0.0f, 0.36f, 0.6f};
inline const kit::Color COLOR_TRACK_IMAGE_HOVER{0.0f, 0.33f, 0.53f};
inline const kit::Color COLOR_TRACK_KX1_CURRENT{0.6f, 0.02f, 0.49f};
inline const kit::Color COLOR_TRACK_KX1_SELECTED{0.5f, 0.02f, 0.49f};
inline const kit::Color COLOR_TRACK_KX1_HOVER{0.45f, 0.02f, 0.3f};
inline const kit::Color COLOR_TRACK_HOOP_CURRENT{0.0f, 0.58f, 0.56f};
inline const kit::Color COLOR_TRACK_HOOP_SELECTED{0.0f, 0.5f, 0.5f};
inline const kit::Color COLOR_TRACK_HOOP_HOVER{0.0f, 0.45f, 0.42f};
inline const kit::Color COLOR_TRACK_CUSTOM_CURRENT{0.902f, 0.406f, 0.0f};
inline const kit::Color COLOR_TRACK_CUSTOM_SELECTED{0.855f, 0.351f, 0.0f};
inline const kit::Color COLOR_TRACK_CUSTOM_HOVER{0.789f, 0.316f, 0.0f};
inline const kit::Color COLOR_TRACK_OTHER_CURRENT{0.38f, 0.38f, 0.38f};
inline const kit::Color COLOR_TRACK_OTHER_SELECTED{0.33f, 0.33f, 0.33f};
inline const kit::Color COLOR_TRACK_OTHER_HOVER{0.3f, 0.3f, 0.3f};

}  // namespace bw
