#pragma once
// The program's fixed texts, shared by every source file, followed by the colour palette. Values are
// exact: the trailing blanks of APP_NAME and APP_PLATFORM are part of the window title and the start-up
// log line. Extensions carry no leading dot; a caller comparing or forcing an extension adds it.
//
// Every constant is written once, during static initialisation, so any thread may read it without a
// lock. The composed names are defined after the extensions they use, which fixes their order of
// initialisation.

#include <string>

#include "core/Colors.h"

namespace bw {

inline const std::string APP_NAME = "Brimwater Showcraft ";
inline const std::string APP_VERSION = "3.5";
inline const std::string APP_PLATFORM = "x64 ";

inline const std::string EXT_PROJECT = "bwp";         // project archives (zip)
inline const std::string EXT_LEGACY_PROJECT = "qpp";  // older project format, read only
inline const std::string EXT_QPOI = "qpoi";           // show script export
inline const std::string EXT_KXV = "kxv";             // compiled image-prop show data export
inline const std::string EXT_PROJECT_JSON = "bw3";    // project JSON export and archive entry
inline const std::string EXT_ZEQ = "zeq";             // show text export, one file per track
inline const std::string EXT_FIRMWARE = "bfw";        // firmware packages

// The project JSON's entry name inside a project archive.
inline const std::string PROJECT_JSON_NAME = "project." + EXT_PROJECT_JSON;
// The autosave file in the application-data folder.
inline const std::string AUTOSAVE_NAME = "autosave." + EXT_PROJECT;

}  // namespace bw
