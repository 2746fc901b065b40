#pragma once
// Judging files by their names, free numbered file names, folder listings for the log, name order
// and random names. No state of their own; any thread (the image library's loader calls isImageFile).
//
// Every test on a name works on the name's 8-bit text. The extension of a name is its tail from the
// last dot on, the dot included ("photo." has the extension "."; ".png" has the extension ".png");
// "." and ".." and names without a dot have none.

#include <filesystem>
#include <string>
#include <vector>

namespace bw::utils {

// The picture extensions the program accepts (lower case, without dots, ascending).
const std::vector<std::string>& imageExtensions();
// The audio extensions the program accepts (lower case, without dots).
const std::vector<std::string>& audioExtensions();

// True when the name's extension, lower-cased (A to Z only), is a picture / audio extension. Only the
// name counts: a folder named "x.png" is an image file.
bool isImageFile(std::filesystem::path path);
bool isAudioFile(std::filesystem::path path);
// True when the name's extension is exactly "." + ext, letter case included ("SHOW.BWP" is no "bwp").
bool hasExtension(std::filesystem::path path, std::string ext);

// A regular file (or a link to one) stands at the path; an empty path or a status that cannot be read
// counts as none.
bool isRegularFile(const std::filesystem::path& path);

// The value 0 to 99 of a stem ending in " - " and two digits ("photo - 07" gives 7), else -1.
int numberSuffix(std::string stem);
bool hasNumberSuffix(std::string stem);

// A path in the same folder as `path` (a file that exists) that does not exist, formed with a
// two-digit number suffix: "photo.png" gives "photo - 01.png", or the lowest free number after it.
// A failed existence check counts as "does not exist".
std::filesystem::path uniquePath(std::filesystem::path path);
// The next name of the number series in the same folder, without looking at the disk:
// "song.mp3" gives "song - 01.mp3", "song - 05.mp3" gives "song - 06.mp3", "song - 99.mp3" gives
// "song - 99 - 01.mp3".
std::filesystem::path nextNumberedPath(std::filesystem::path path);

// Writes the folder's path, and when it holds entries a second entry listing their full paths, to the
// log at information level.
void logDirList(std::filesystem::path folder);

// Sorts by file name only (folders play no part), upper-cased byte by byte and compared as unsigned
// bytes, so "_c.png" sorts after "b.png". Names that compare equal end in no particular order.
void sortPaths(std::vector<std::filesystem::path>& paths);
// True when a's file name sorts before b's in the order of sortPaths.
bool compareFileNames(std::filesystem::path a, std::filesystem::path b);

// n characters drawn from 0-9, A-Z and a-z. The generator is per thread and seeded from the system's
// random source, so two runs (and two instances running at once) get different texts.
std::string randomString(int n);

}  // namespace bw::utils
