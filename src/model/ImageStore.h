#pragma once
// The images of the open project under small integer ids. Image elements refer to their picture by
// id; the project files list the images by id and file; the undo history copies the entries with
// every step (entries are plain values that share their surfaces and textures, which are never
// changed after loading).
//
// An added image is copied into the "images" folder of the program's temporary folder (globTmpDir),
// which the project saver packs into the project archive. The copy is written from the very bytes the
// picture was decoded from, never from the file again: what the project keeps and saves is the
// picture the store holds, whatever another program does to the file meanwhile. The store keeps the
// decoded picture, a 200 px high texture for the timeline (made only while a GL context exists) and a
// fingerprint that recognises the same picture when it is added again. The store never deletes files.
//
// Main thread only, every member checked by the debug build, except prepare and the
// ImageFingerprint::compute it runs: the open's reading thread prepares a project's pictures. The
// entries are plain values; the undo history and a save's snapshot keep copies, which a save thread
// reads.

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

#include "kit/GlTexture.h"
#include "kit/Surface.h"
#include "kit/ThreadCheck.h"

namespace bw {

// Size and three colour sums of 100 pseudo-randomly sampled pixels. Recognises identical pictures
// within one run; never stored in files.
struct ImageFingerprint {
    int32_t width = 0;
    int32_t height = 0;
    int32_t sumRed = 0;
    int32_t sumGreen = 0;
    int32_t sumBlue = 0;

    static ImageFingerprint compute(const kit::Surface& surface);
    bool operator==(const ImageFingerprint&) const = default;
};

// A decoded picture made ready for the store (alpha premultiplied, its 200 px high preview and its
// fingerprint) by ImageStore::prepare, on any thread.
struct PreparedImage {
    kit::SurfaceRef surface;
    kit::SurfaceRef preview;  // may be null
    ImageFingerprint fingerprint;
    std::vector<uint8_t> bytes;  // the file's bytes the surface was decoded from
};

struct ImageStoreEntry {
    int32_t id = 0;               // unique in the store, >= 0
    std::filesystem::path path;   // the image's file in the "images" folder
    kit::gl::TextureRef texture;  // the picture 200 px high, repeating on both axes; may be empty
    kit::SurfaceRef surface;      // the full picture, alpha premultiplied when it has alpha; null for
                                  // a picture that could not be read
    ImageFingerprint fingerprint;
    bool unreadable = false;  // added by addUnreadable: the project held no usable picture for it
};

class ImageStore {
public:
    static constexpr int PREVIEW_HEIGHT = 200;  // px

    // Loads a picture file (read once) and adds it. Raises the kit's ImageError when the file cannot be
    // read or decoded, and the kit's FileError of a failed copy; nothing is added then.
    int32_t loadImage(const std::filesystem::path& file);
    // The same for a picture the caller has already read from the file and decoded (as
    // kit::readImageFile and kit::loadImage give them), so that a project's pictures are read only once.
    int32_t loadImage(const std::filesystem::path& file, std::vector<uint8_t> bytes, kit::Surface decoded);
    // The part of loadImage that needs neither the store nor GL, and the costly part for a large
    // picture: any thread may run it, so a project's pictures are prepared while it is read. `bytes`
    // are those `decoded` came from.
    static PreparedImage prepare(kit::Surface decoded, std::vector<uint8_t> bytes);
    // Adds a prepared picture from the file as loadImage does (the preview's texture is made here).
    int32_t addPrepared(const std::filesystem::path& file, const PreparedImage& image);
    // Finds or makes the picture's file in the "images" folder and its entry; returns its id. `bytes`
    // are the source file's bytes the surface was decoded from; a new file in the folder is written
    // from them (the kit's FileError when it cannot be). The same picture (same file name and
    // fingerprint) added again returns the existing id; a different picture of the same name gets the
    // next numbered name ("sun - 01.png"). A file in the folder that the store does not know (images
    // unpacked from an opened project) is taken in place when it holds this picture.
    int32_t addImage(const std::filesystem::path& source, std::span<const uint8_t> bytes,
                     const ImageFingerprint& fingerprint, const kit::SurfaceRef& surface,
                     const kit::gl::TextureRef& texture);
    // Adds a picture a project names but whose file is missing or cannot be decoded: the entry has
    // no picture nor texture (its elements show as elements without a picture do), and its file, when
    // there is one, is copied into the "images" folder unchanged, so that a later save keeps it as it
    // came. Raises the file-system error of a failed copy.
    int32_t addUnreadable(const std::filesystem::path& file);
    // The id of the first entry whose file name equals the path's file name, or -1.
    int32_t findByPath(const std::filesystem::path& path) const;

    // Lookups by id raise std::out_of_range for an id without entry.
    const kit::SurfaceRef& getSurface(int32_t id) const;
    kit::gl::TextureRef getTexture(int32_t id) const;
    // The file name of the entry's path, without the folder.
    std::string getPath(int32_t id) const;

    // Removes every entry; the files stay.
    void clear() {
        BW_ASSERT_MAIN_THREAD();
        entries_.clear();
    }

    const std::vector<ImageStoreEntry>& getEntries() const {
        BW_ASSERT_MAIN_THREAD();
        return entries_;
    }
    std::vector<ImageStoreEntry>& getEntries() {
        BW_ASSERT_MAIN_THREAD();
        return entries_;
    }

    // globTmpDir / "images".
    static std::filesystem::path imagesFolder();

private:
    const ImageStoreEntry& entry(int32_t id) const;
    int32_t lowestFreeId() const;
    int32_t append(const std::filesystem::path& target, const ImageFingerprint& fingerprint,
                   const kit::SurfaceRef& surface, const kit::gl::TextureRef& texture);

    std::vector<ImageStoreEntry> entries_;
};

}  // namespace bw
