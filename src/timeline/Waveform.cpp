#include "timeline/Waveform.h"

#include "core/EventLists.h"
#include "core/Globals.h"
#include "core/StatusMessageQueue.h"
#include "core/StatusMessageTexts.h"
#include "kit/AudioDecoder.h"
#include "kit/Errors.h"
#include "kit/Files.h"
#include "kit/Log.h"
#include "kit/PlantedPause.h"
#include "kit/ThreadCheck.h"
#include "kit/TypeName.h"
#include "project/MusicIdentity.h"
#include "ui/Draw.h"
#include "ui/TextureIcon.h"
#include "utils/TextUtils.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cmath>
#include <exception>
#include <system_error>
#include <thread>
#include <vector>

namespace bw {

namespace fs = std::filesystem;

namespace {

constexpr const char* BUTTON_IMAGE = "../resources/bLoadMusic.png";
constexpr float BUFFERING_FONT_SIZE = 13;
const kit::vec2 BUFFERING_OFFSET{13, 40};

// The music's whole seconds, in ms: what the timeline calls the music's length.
int32_t wholeSecondsMs(const kit::audio::Player& player) {
    return static_cast<int32_t>(std::floor(player.seconds())) * 1000;
}

}  // namespace

Waveform::Waveform(OutputSource outputSource)
    : outputSource_(outputSource ? std::move(outputSource) : OutputSource(MusicOutput::openDevice)),
      line_(std::make_shared<WaveLine>()),
      self_(std::make_shared<Waveform*>(this)) {
    BW_ASSERT_MAIN_THREAD();
    project_.identity = MusicIdentity::none();
    KIT_LOG_INFO("Loading audio context");
    cursorSeekListeners.add([weak = std::weak_ptr<Waveform*>(self_)](int32_t ms) {
        if (auto self = weak.lock()) (*self)->seek(ms);
    });
}

Waveform::~Waveform() {
    BW_ASSERT_MAIN_THREAD();
    ++generation_;
    joinLoads();
    std::lock_guard lock(dataMutex_);
    clearMusicLocked();
}

// ---------------------------------------------------------------- transport

void Waveform::play() {
    BW_ASSERT_MAIN_THREAD();
    std::lock_guard lock(dataMutex_);
    if (!loaded_ || !player_) return;
    const int32_t playhead = globPlayhead;
    if (playhead > wholeSecondsMs(*player_)) {
        player_->stop();
        return;
    }
    if (player_->position() == player_->frames())
        player_->start();
    else
        player_->enable();
    player_->seek(playhead / 1000.0);
}

void Waveform::pause() {
    BW_ASSERT_MAIN_THREAD();
    std::lock_guard lock(dataMutex_);
    if (loaded_ && player_) player_->disable();
}

void Waveform::stop() {
    BW_ASSERT_MAIN_THREAD();
    std::lock_guard lock(dataMutex_);
    if (loaded_ && player_) player_->stop();
}

void Waveform::seek(int32_t ms) {
    BW_ASSERT_MAIN_THREAD();
    std::lock_guard lock(dataMutex_);
    if (loaded_ && player_) player_->seek(ms / 1000.0);
}

// ---------------------------------------------------------------- loading

fs::path Waveform::musicPath() const {
    BW_ASSERT_MAIN_THREAD();
    std::lock_guard lock(dataMutex_);
    return loaded_ || loading_ ? path_ : fs::path();
}

fs::path Waveform::getPath() const {
    BW_ASSERT_MAIN_THREAD();
    std::lock_guard lock(dataMutex_);
    return path_;
}

std::string Waveform::getFileName() const {
    BW_ASSERT_MAIN_THREAD();
    std::lock_guard lock(dataMutex_);
    return loaded_ || loading_ ? utils::toAscii(path_.filename().string()) : std::string();
}

ProjectMusic::Current Waveform::current() const {
    BW_ASSERT_MAIN_THREAD();
    std::lock_guard lock(dataMutex_);
    return project_;
}

std::shared_ptr<kit::audio::Player> Waveform::getPlayer() const {
    BW_ASSERT_MAIN_THREAD();
    std::lock_guard lock(dataMutex_);
    return player_;
}

std::shared_ptr<const WaveLine> Waveform::getWaveLine() const {
    BW_ASSERT_MAIN_THREAD();
    std::lock_guard lock(dataMutex_);
    return line_;
}

bool Waveform::isMusicFile(const fs::path& file) {
    std::string ext = file.extension().string();
    if (ext.size() < 2) return false;
    ext.erase(0, 1);
    std::transform(ext.begin(), ext.end(), ext.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    const auto& known = kit::audio::readableExtensions();
    return std::binary_search(known.begin(), known.end(), ext);
}

std::pair<std::shared_ptr<MusicOutput>, int> Waveform::openOutput() {
    BW_ASSERT_MAIN_THREAD();
    std::shared_ptr<MusicOutput> output;
    int rate = 0;
    try {
        output = outputSource_();
        if (output) rate = output->sampleRate();
    } catch (const std::exception& e) {
        KIT_LOG_INFO("No audio output found. " << e.what());
        return {};
    }
    if (!output) return {};
    if (rate <= 0) {
        KIT_LOG_INFO("No audio output found. Sample rate " << rate);
        return {};
    }
    return {output, rate};
}

bool Waveform::isGiven(const fs::path& file) {
    BW_ASSERT_MAIN_THREAD();
    changed_ = true;
    std::error_code ec;
    const fs::file_status status = fs::status(file, ec);
    if (!file.empty() && !ec && fs::exists(status)) return true;
    postStatusMessage("Music loading cancelled.");
    return false;
}

void Waveform::loadMusic(const fs::path& file, bool rememberFolder) {
    BW_ASSERT_MAIN_THREAD();
    if (!isGiven(file)) return;
    if (rememberFolder) globMusicDir = file.parent_path();
    // Without an output nothing can be read as audio here, so the music stays as it is.
    auto [output, rate] = openOutput();
    if (!output) {
        postStatusMessage("No audio output found.");
        return;
    }
    uint64_t id = 0;
    {
        std::lock_guard lock(dataMutex_);
        id = ++generation_;
        // The music playing stops while the new file is tried, out of the transport's reach, but is
        // kept: it is the project's music until the new file has been read as audio.
        if (player_ && !setAside_) {
            player_->disable();
            if (output_) {
                output_->removeAll();
                output_->setEnabled(false);
            }
            setAside_ = SetAside{path_, output_, player_, line_};
        }
        player_.reset();
        output_.reset();
        line_ = std::make_shared<WaveLine>();
        globMusicLength = 0;
        loaded_ = false;
        path_ = file;
        loading_ = true;
        dots_.clear();
        dotsCounter_ = 0;
    }
    startLoad(id, file, Purpose::User, output, rate, 0);
}

void Waveform::openMusic(const fs::path& file) {
    BW_ASSERT_MAIN_THREAD();
    if (!isGiven(file)) return;
    auto [output, rate] = openOutput();
    if (!output) postStatusMessage("No audio output found.");
    takeProjectMusic(file, output, rate);
}

void Waveform::keepMusicFile(const fs::path& file) {
    BW_ASSERT_MAIN_THREAD();
    takeProjectMusic(file, nullptr, 0);
}

void Waveform::takeProjectMusic(const fs::path& file, std::shared_ptr<MusicOutput> output, int rate) {
    BW_ASSERT_MAIN_THREAD();
    uint64_t id = 0;
    uint64_t change = 0;
    {
        std::lock_guard lock(dataMutex_);
        id = ++generation_;
        clearMusicLocked();
        path_ = file;
        newProjectMusicLocked(file, std::nullopt, nullptr);
        change = project_.change;
        loading_ = output != nullptr;
        changed_ = true;
        dots_.clear();
        dotsCounter_ = 0;
    }
    // Its bytes are read even where it cannot play, to know what the project holds.
    const Purpose purpose = output ? Purpose::Project : Purpose::KeepOnly;
    startLoad(id, file, purpose, std::move(output), rate, change);
}

void Waveform::newProjectMusicLocked(const fs::path& file, std::optional<MusicIdentity> identity,
                                     std::shared_ptr<const std::string> bytes) {
    project_.file = file;
    ++project_.change;
    project_.identity = file.empty() ? std::optional(MusicIdentity::none()) : std::move(identity);
    project_.bytes = std::move(bytes);
}

void Waveform::startLoad(uint64_t id, const fs::path& file, Purpose purpose,
                         std::shared_ptr<MusicOutput> output, int rate, uint64_t change) {
    BW_ASSERT_MAIN_THREAD();
    std::lock_guard lock(threadsMutex_);
    joinThreadsLocked(false);
    auto ended = std::make_shared<std::atomic<bool>>(false);
    loads_.push_back({std::thread([this, id, file, purpose, output, rate, change, ended] {
                          tLoadMusic(id, file, purpose, output, rate, change);
                          if (loadHook_) loadHook_(file, LoadStage::Ended);
                          *ended = true;
                      }),
                      ended});
}

void Waveform::tLoadMusic(uint64_t id, fs::path file, Purpose purpose, std::shared_ptr<MusicOutput> output,
                          int rate, uint64_t change) {
    if (loadHook_) loadHook_(file, LoadStage::Started);
    try {
        const auto startTime = std::chrono::steady_clock::now();
        KIT_LOG_INFO("Loading music async \n|       | " << file.string());
        // Read once: what is played, what the project's music is known to hold and what a save packs
        // are the same bytes, whatever another program does to the file meanwhile. A newer load, a
        // reset, an open or the quit gives the read up.
        const auto giveUp = [this, id] { return abandoned(id); };
        const auto bytes =
            std::make_shared<const std::string>(kit::readFile(file, MAX_MUSIC_FILE_BYTES, giveUp));
        if (abandoned(id)) return;
        // The checksum and the search for an MP3's first frame go through the whole file too, so they
        // are given up the same way.
        const std::optional<MusicIdentity> identity = MusicIdentity::ofBytes(file, *bytes, giveUp);
        if (!identity) return;
        if (purpose != Purpose::User) {
            std::lock_guard lock(dataMutex_);
            if (project_.change == change) {
                project_.identity = identity;
                project_.bytes = bytes;
            }
        }
        if (purpose == Purpose::KeepOnly) return;

        kit::audio::Decoder decoder(bytes, file, giveUp);
        KIT_LOG_INFO("Music sample rate: " << decoder.nativeRate() << " , Ctx sample rate:" << rate);
        // The file is read at its own rate, at most the longest music allowed; a file of more
        // channels than the output plays is held to the memory of the ones it keeps.
        const int native = decoder.nativeRate();
        const int64_t kept = std::min<int64_t>(decoder.channels(), MAX_MUSIC_CHANNELS);
        // The kept channels are resampled to the output's rate while the file is read; the line is
        // drawn from the first channel as read, which the decoder hands over beside them.
        std::vector<float> firstAsRead;
        std::shared_ptr<const kit::audio::Buffer> decoded =
            decoder.decode(rate, static_cast<size_t>(MAX_MUSIC_SECONDS * native * kept),
                           kit::audio::Decoder::SampleLimit::AsRead, &firstAsRead);
        if (abandoned(id)) return;

        auto line = std::make_shared<WaveLine>();
        const bool lineComplete = line->generate(firstAsRead, native, [this, id] { return abandoned(id); });
        firstAsRead = std::vector<float>();
        std::shared_ptr<const kit::audio::Buffer> buffer = decoded;
        if (decoded->channelCount() > static_cast<size_t>(kept)) {
            auto fewer = std::make_shared<kit::audio::Buffer>();
            fewer->sampleRate = decoded->sampleRate;
            fewer->channels.assign(decoded->channels.begin(), decoded->channels.begin() + kept);
            buffer = std::move(fewer);
        }
        decoded.reset();
        if (!lineComplete || abandoned(id)) return;
        auto player = std::make_shared<kit::audio::Player>(buffer);

        if (loadHook_) loadHook_(file, LoadStage::Installing);
        {
            std::lock_guard lock(dataMutex_);
            // Checked again under the lock: a reset or a newer load after the check above must not
            // be undone by this install.
            if (abandoned(id)) return;
            clearMusicLocked();
            player_ = player;
            line_ = std::move(line);
            output_ = output;
            output->add(player);
            output->setEnabled(true);
            globMusicLength = wholeSecondsMs(*player);
            // Only a show without an end takes the music's: checked and set in one step, since the
            // main thread may give the show its end meanwhile.
            int32_t noEnd = 0;
            globShowEnd.compare_exchange_strong(noEnd, static_cast<int32_t>(player->seconds() * 1000.0));
            // The user's file has been read as audio: now it is the project's music.
            if (purpose == Purpose::User) newProjectMusicLocked(file, identity, bytes);
            ++project_.installs;
            loaded_ = true;
            loading_ = false;
            changed_ = true;
        }
        const std::chrono::duration<double> took = std::chrono::steady_clock::now() - startTime;
        KIT_LOG_INFO("Music loaded - time: " << took.count());
        KIT_LOG_INFO("Music output: " << output->deviceName());
    } catch (const kit::Error& e) {
        KIT_LOG_ERROR("Music loading exception, exception type: " << kit::typeName(e)
                                                                  << ", what: " << e.what());
        failLoad(id, file, purpose);
    } catch (const std::exception& e) {
        KIT_LOG_FATAL("Music loading unknown exception, exception type: " << kit::typeName(e)
                                                                          << ", what: " << e.what());
        failLoad(id, file, purpose);
    } catch (...) {
        KIT_LOG_FATAL("Music loading unknown exception");
        failLoad(id, file, purpose);
    }
}

void Waveform::failLoad(uint64_t id, const fs::path& file, Purpose purpose) {
    {
        std::lock_guard lock(dataMutex_);
        // An abandoned load leaves the state to the load or reset that replaced it.
        if (abandoned(id)) return;
        loading_ = false;
        changed_ = true;
        // A kept file is not played here whatever it holds: nothing to tell.
        if (purpose == Purpose::KeepOnly) return;
        restoreSetAsideLocked();
    }
    kit::plantedPause();
    // The reason is in the log; it names the file by its whole path, which may be the run's own folder.
    postStatus(statustext::musicNotLoaded(file.filename().string()));
}

void Waveform::restoreSetAsideLocked() {
    if (!setAside_) return;
    // The music set aside was the project's all along: it plays again as it was.
    SetAside back = std::move(*setAside_);
    setAside_.reset();
    path_ = back.path;
    output_ = back.output;
    player_ = back.player;
    line_ = back.line;
    if (output_ && player_) {
        output_->add(player_);
        output_->setEnabled(true);
    }
    globMusicLength = player_ ? wholeSecondsMs(*player_) : 0;
    loaded_ = player_ != nullptr;
}

void Waveform::clearMusicLocked() {
    const auto drop = [](const std::shared_ptr<kit::audio::Player>& player,
                         const std::shared_ptr<MusicOutput>& output) {
        if (player) {
            player->stop();
            player->disconnect();
        }
        if (output) {
            output->removeAll();
            output->setEnabled(false);
        }
    };
    drop(player_, output_);
    if (setAside_) drop(setAside_->player, setAside_->output);
    setAside_.reset();
    player_.reset();
    output_.reset();
    line_ = std::make_shared<WaveLine>();
    globMusicLength = 0;
    loaded_ = false;
    changed_ = true;
}

void Waveform::reset() {
    BW_ASSERT_MAIN_THREAD();
    std::lock_guard lock(dataMutex_);
    ++generation_;
    clearMusicLocked();
    newProjectMusicLocked({}, std::nullopt, nullptr);
    loading_ = false;
    changed_ = true;
}

void Waveform::joinLoads() {
    BW_ASSERT_MAIN_THREAD();
    // Where the main thread starts to wait: a test that holds a load lets it go on from here.
    kit::plantedPause("joining music loads");
    std::lock_guard lock(threadsMutex_);
    joinThreadsLocked(true);
}

void Waveform::abandonLoads() {
    BW_ASSERT_MAIN_THREAD();
    {
        std::lock_guard lock(dataMutex_);
        ++generation_;
        // A user's file still loading never became the project's music; the music it set aside did
        // not stop being it.
        restoreSetAsideLocked();
        loading_ = false;
        changed_ = true;
    }
    // Every running load now gives up at its next check, within a second whatever it reads.
    joinLoads();
}

void Waveform::joinThreadsLocked(bool all) {
    std::erase_if(loads_, [all](Load& load) {
        if (!all && !*load.ended) return false;
        if (load.thread.joinable()) load.thread.join();
        return true;
    });
}

// ---------------------------------------------------------------- music row

void Waveform::draw(kit::vec2 origin) {
    BW_ASSERT_MAIN_THREAD();
    if (!loaded_) return;
    const std::shared_ptr<const WaveLine> line = getWaveLine();
    line->draw(origin, globZoom, globVisibleStart, globVisibleEnd, LINE_COLOR);
}

void Waveform::drawLoadButton(kit::vec2 origin) {
    BW_ASSERT_MAIN_THREAD();
    if (loading_) {
        Draw::drawText("buffering" + dots_, origin + BUFFERING_OFFSET, {1, 1, 1, 1}, BUFFERING_FONT_SIZE);
        return;
    }
    if (loaded_) return;
    if (!buttonIconTried_) {
        buttonIconTried_ = true;
        try {
            buttonIcon_ = makeTextureIcon(kit::loadResource(BUTTON_IMAGE));
        } catch (const kit::Error& e) {
            KIT_LOG_WARNING("Load music image not loaded: " << e.what());
        }
    }
    const kit::Rect rect = BUTTON_RECT.offset(origin);
    const kit::ColorA& tint = buttonHovered_ ? BUTTON_HOVER_COLOR : BUTTON_COLOR;
    if (buttonIcon_)
        Draw::drawTexture(buttonIcon_->getTexture(), rect, tint);
    else
        Draw::strokeRectInside(rect, tint, 2);
}

void Waveform::animateBuffering() {
    BW_ASSERT_MAIN_THREAD();
    if (!loading_) return;
    if (dotsCounter_ == 0) {
        changed_ = true;
        dots_ += ".";
        if (dots_.size() > 3) dots_.clear();
    }
    dotsCounter_ = (dotsCounter_ + 1) % BUFFERING_FRAMES;
}

}  // namespace bw
