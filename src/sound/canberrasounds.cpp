// Wave files and desktop event sounds played through libcanberra, off the caller's thread.
#include "sound/canberrasounds.h"

#include "sound/soundlibraries.h"

namespace {

// Sounds that wait longer than this many requests are dropped: a burst of slides while the
// sound server is slow must not turn into a long tail of clicks.
constexpr size_t kMostWaiting = 4;

} // namespace

CanberraSounds::~CanberraSounds() {
    {
        std::lock_guard lock(mutex_);
        quit_ = true;
    }
    wake_.notify_all();
    if (worker_.joinable())
        worker_.join();
}

std::vector<std::string> CanberraSounds::eventSounds(const std::string& name) {
    // Desktop sound themes rarely have "desktop-login" (the freedesktop theme has not), so the
    // service log-in sound stands in for it.
    if (name == "SystemStart")
        return {"desktop-login", "service-login"};
    return {};
}

void CanberraSounds::playFile(const std::string& path) {
    if (!path.empty())
        enqueue({true, path});
}

void CanberraSounds::playEvent(const std::string& name) {
    if (!eventSounds(name).empty())
        enqueue({false, name});
}

void CanberraSounds::enqueue(Request request) {
    std::lock_guard lock(mutex_);
    if (queue_.size() >= kMostWaiting)
        return;
    queue_.push_back(std::move(request));
    // The sound server is reached only when a sound is first wanted, and never from the caller's
    // thread: connecting may take a while.
    if (!worker_.joinable())
        worker_ = std::thread([this] { run(); });
    wake_.notify_one();
}

void CanberraSounds::run() {
    // Without the library every sound is silent, as without a sound device.
    const CanberraCalls* canberra = canberraCalls();
    ca_context* context = nullptr;
    if (canberra == nullptr || canberra->ca_context_create(&context) != CA_SUCCESS)
        context = nullptr;
    if (context)
        canberra->ca_context_change_props(context, CA_PROP_APPLICATION_NAME, "Tilvaro", CA_PROP_APPLICATION_ID,
                                          "tilvaro", nullptr);

    std::unique_lock lock(mutex_);
    while (true) {
        wake_.wait(lock, [this] { return quit_ || !queue_.empty(); });
        if (quit_)
            break;
        Request request = std::move(queue_.front());
        queue_.pop_front();
        lock.unlock();
        // Without a context or a sound device every sound is silent; no default sound stands in.
        if (context) {
            if (request.isFile) {
                canberra->ca_context_play(context, 0, CA_PROP_MEDIA_FILENAME, request.name.c_str(), CA_PROP_MEDIA_ROLE,
                                "event", nullptr);
            } else {
                for (const auto& id : eventSounds(request.name)) {
                    const int result = canberra->ca_context_play(context, 0, CA_PROP_EVENT_ID, id.c_str(),
                                                       CA_PROP_CANBERRA_CACHE_CONTROL, "permanent", nullptr);
                    if (result != CA_ERROR_NOTFOUND)
                        break;
                }
            }
        }
        lock.lock();
    }
    lock.unlock();
    if (context)
        canberra->ca_context_destroy(context);
}
